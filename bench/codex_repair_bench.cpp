// The session-visibility repair over a large Codex folder: 100 000 thread rows and
// 10 000 session files, once when every row and file must change and once when none
// does (the second run of the page's launch flow); and the all-change case again inside an
// operation's scope, which first copies the database and every changed file into a snapshot.
//   build/bench/codex_repair_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "clients/codex/codex_state.hpp"
#include "clients/io/sqlite_db.hpp"
#include "clients/snapshots/change_scope.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::sqlite::Database;

constexpr int kThreads = 100000;
constexpr int kSessionFiles = 10000;

// A session file as Codex writes it: a session_meta first line of about 1 KiB, then
// about 6 KiB of conversation.
std::string session_text(int index, const std::string& provider) {
    std::string instructions(900, 'i');
    std::string first = R"({"timestamp":"2025-06-01T10:00:00.000Z","type":"session_meta","payload":{"id":"s-)" +
                        std::to_string(index) + R"(","cwd":"/home/user/project","originator":"codex_cli_rs",)" +
                        R"("cli_version":"0.40.0","instructions":")" + instructions + R"(","model_provider":")" +
                        provider + R"("}})";
    std::string rest;
    for (int line = 0; line < 12; ++line) {
        rest +=
            R"({"timestamp":"2025-06-01T10:00:01.000Z","type":"response_item","payload":{"type":"message","text":")" +
            std::string(420, 'x') + "\"}}\n";
    }
    return first + "\n" + rest;
}

// One Codex folder per benchmark, made on first use (repetitions share it) and removed
// when the program ends.
class CodexFolder {
public:
    explicit CodexFolder(const std::string& provider) {
        codex_ = dir_.path() / ".codex";
        fs::create_directories(codex_ / "sessions");
        auto db = Database::open(codex_ / "state_5.sqlite", Database::OpenMode::ReadWriteCreate,
                                 std::chrono::milliseconds(0));
        if (!db || !db->execute("PRAGMA journal_mode=WAL; CREATE TABLE threads (id TEXT PRIMARY KEY, "
                                "rollout_path TEXT, title TEXT, model_provider TEXT); BEGIN")) {
            throw std::runtime_error("cannot create the database");
        }
        for (int i = 0; i < kThreads; ++i) {
            auto insert = db->prepare("INSERT INTO threads VALUES (?1, ?2, 'A conversation title', ?3)");
            if (!insert || !insert->bind(1, "thread-" + std::to_string(i)) ||
                !insert->bind(2, "/home/user/.codex/sessions/rollout-" + std::to_string(i) + ".jsonl") ||
                !insert->bind(3, provider) || !insert->step()) {
                throw std::runtime_error("cannot insert");
            }
        }
        if (!db->execute("COMMIT")) throw std::runtime_error("cannot commit");
        for (int i = 0; i < kSessionFiles; ++i) {
            testing_support::write_file(codex_ / "sessions" / ("rollout-" + std::to_string(i) + ".jsonl"),
                                        session_text(i, provider));
        }
    }
    [[nodiscard]] const fs::path& codex() const { return codex_; }

private:
    testing_support::TempDir dir_;
    fs::path codex_;
};

CodexFolder& shared_folder(const std::string& name, const std::string& provider) {
    static std::map<std::string, std::unique_ptr<CodexFolder>> folders;
    auto& folder = folders[name];
    if (!folder) folder = std::make_unique<CodexFolder>(provider);
    return *folder;
}

void BM_RepairEveryRowAndFileChanges(benchmark::State& state) {
    CodexFolder& folder = shared_folder("all", "openai");
    // Alternating providers: every iteration finds every row and file on the other one.
    const std::string providers[2] = {"bench_a", "bench_b"};
    static size_t turn = 0;  // kept across repetitions, which share the folder
    for (auto _ : state) {
        auto outcome = clients::codex_state::repair_codex_dir(folder.codex(), providers[turn++ % 2]);
        if (outcome.rows != kThreads || outcome.files != kSessionFiles) state.SkipWithError("not everything changed");
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["rows"] = kThreads;
    state.counters["files"] = kSessionFiles;
}
BENCHMARK(BM_RepairEveryRowAndFileChanges)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two halves of the all-change case on their own, to see where the time goes.
void BM_RepairEveryRowChangesOnly(benchmark::State& state) {
    CodexFolder& folder = shared_folder("rows", "openai");
    fs::remove_all(folder.codex() / "sessions");
    const std::string providers[2] = {"bench_a", "bench_b"};
    static size_t turn = 0;  // kept across repetitions, which share the folder
    for (auto _ : state) {
        auto outcome = clients::codex_state::repair_codex_dir(folder.codex(), providers[turn++ % 2]);
        if (outcome.rows != kThreads) state.SkipWithError("not every row changed");
    }
}
BENCHMARK(BM_RepairEveryRowChangesOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RepairEveryFileChangesOnly(benchmark::State& state) {
    CodexFolder& folder = shared_folder("files", "openai");
    fs::remove(folder.codex() / "state_5.sqlite");
    fs::remove(folder.codex() / "state_5.sqlite-wal");
    fs::remove(folder.codex() / "state_5.sqlite-shm");
    const std::string providers[2] = {"bench_a", "bench_b"};
    static size_t turn = 0;  // kept across repetitions, which share the folder
    for (auto _ : state) {
        auto outcome = clients::codex_state::repair_codex_dir(folder.codex(), providers[turn++ % 2]);
        if (outcome.files != kSessionFiles) state.SkipWithError("not every file changed");
    }
}
BENCHMARK(BM_RepairEveryFileChangesOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

// As the command runs it: everything that changes is first kept in a snapshot (in a data
// folder of its own, emptied between iterations so each one makes a whole snapshot).
void BM_RepairEveryRowAndFileChangesWithSnapshot(benchmark::State& state) {
    CodexFolder& folder = shared_folder("snapshot", "openai");
    testing_support::TempDir data;
    testing_support::ScopedEnv data_home("XDG_DATA_HOME", data.path().string());
    const std::string providers[2] = {"bench_a", "bench_b"};
    static size_t turn = 0;  // kept across repetitions, which share the folder
    for (auto _ : state) {
        clients::snapshots::ChangeScope scope("codex", "repair_codex_session_visibility");
        auto outcome = clients::codex_state::repair_codex_dir(folder.codex(), providers[turn++ % 2]);
        if (outcome.rows != kThreads || outcome.files != kSessionFiles) state.SkipWithError("not everything changed");
        if (!scope.snapshot_id()) state.SkipWithError("no snapshot was made");
        state.PauseTiming();
        fs::remove_all(data.path() / "zarvo-ai");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RepairEveryRowAndFileChangesWithSnapshot)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RepairNothingChanges(benchmark::State& state) {
    CodexFolder& folder = shared_folder("none", "zarvo_ai");
    for (auto _ : state) {
        auto outcome = clients::codex_state::repair_codex_dir(folder.codex(), "zarvo_ai");
        if (outcome.rows != 0 || outcome.files != 0) state.SkipWithError("something changed");
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["rows"] = kThreads;
    state.counters["files"] = kSessionFiles;
}
BENCHMARK(BM_RepairNothingChanges)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
