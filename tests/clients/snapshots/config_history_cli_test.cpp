// Configuration history under the conditions a user meets over months of use, through
// `zarvo-ai invoke` in throw-away homes: many later changes, a restore of an old snapshot
// while pruning is due, and a state database damaged beyond SQLite's reach.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <thread>

#include "clients/io/sqlite_db.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::sqlite::Database;
using nlohmann::json;
using process_tests::ProcessFixture;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::write_file;
using namespace std::chrono_literals;

ProcessResult run(ProcessFixture& fixture, const std::string& command, const json& args) {
    return fixture.invoke(command, "-", args.dump());
}

void inject_codex(ProcessFixture& fixture, int key) {
    auto result = run(fixture, "inject_client_configuration",
                      {{"clientId", "codex"},
                       {"gatewayUrl", "https://gw.example/v1"},
                       {"apiKey", "sk-" + std::to_string(key)},
                       {"brandId", "zarvo-ai"},
                       {"brandName", "Zarvo AI"}});
    ASSERT_EQ(result.exit_status, 0) << result.err;
}

void repair(ProcessFixture& fixture) {
    auto result = run(fixture, "repair_codex_session_visibility", {{"brandId", "zarvo-ai"}});
    ASSERT_EQ(result.exit_status, 0) << result.err;
}

json list(ProcessFixture& fixture) {
    auto result = run(fixture, "list_config_snapshots", {{"clientId", "codex"}});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return result.exit_status == 0 ? json::parse(result.out) : json::array();
}

ProcessResult restore(ProcessFixture& fixture, const std::string& id) {
    return run(fixture, "restore_config_snapshot", {{"clientId", "codex"}, {"snapshotId", id}});
}

fs::path state_database(const ProcessFixture& fixture) { return fixture.home() / ".codex/state_5.sqlite"; }

// Codex's state database in write-ahead-log mode, with one thread of `provider`.
void set_provider(const ProcessFixture& fixture, const std::string& provider) {
    fs::create_directories(state_database(fixture).parent_path());
    auto db = Database::open(state_database(fixture), Database::OpenMode::ReadWriteCreate, 5000ms);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS threads "
                            "(id TEXT PRIMARY KEY, model_provider TEXT); DELETE FROM threads"));
    auto insert = db->prepare("INSERT INTO threads VALUES ('a', ?1)");
    ASSERT_TRUE(insert && insert->bind(1, provider) && insert->step());
}

std::string provider_of(const ProcessFixture& fixture) {
    auto db = Database::open(state_database(fixture), Database::OpenMode::ReadOnly, 5000ms);
    if (!db) return "unreadable: " + db.error();
    auto select = db->prepare("SELECT model_provider FROM threads");
    if (!select || !select->step().value_or(false)) return "no row";
    return select->column_text(0).value_or("null");
}

const std::string kSession = ".codex/sessions/2026/01/02/rollout-a.jsonl";
const std::string kSessionText = "{\"type\":\"session_meta\",\"payload\":{\"model_provider\":\"openai\"}}\n{\"rest\":1}\n";

// The first injection and the first repair each take the first copy of their files; two
// dozen later changes must not drop either, and each entry says which first copies it holds.
TEST(ConfigHistoryCli, TheFirstCopyOfEveryFileSurvivesAnyNumberOfLaterChanges) {
    ProcessFixture fixture;
    write_file(fixture.home() / ".codex/config.toml", "# mine\n");
    write_file(fixture.home() / kSession, kSessionText);
    set_provider(fixture, "openai");
    inject_codex(fixture, 0);
    repair(fixture);
    for (int key = 1; key <= 24; ++key) inject_codex(fixture, key);

    const json snapshots = list(fixture);
    ASSERT_GE(snapshots.size(), 22u);
    const json& injected = snapshots.back();
    const json& repaired = snapshots[snapshots.size() - 2];
    ASSERT_EQ(injected["operation"], "inject_client_configuration") << "the oldest is the first injection";
    ASSERT_EQ(repaired["operation"], "repair_codex_session_visibility") << "the first repair is still there";
    for (const json& entry : snapshots) {
        const bool holds_first = entry["id"] == injected["id"] || entry["id"] == repaired["id"];
        EXPECT_EQ(entry["restores_first_state"], holds_first) << entry["id"];
        for (const json& file : entry["files"]) EXPECT_EQ(file["first_copy"], holds_first) << file["path"];
    }

    ASSERT_EQ(restore(fixture, repaired["id"]).exit_status, 0);
    EXPECT_EQ(provider_of(fixture), "openai");
    EXPECT_EQ(read_file(fixture.home() / kSession), kSessionText) << "earlier sessions visible again";
}

// The snapshot being restored is the second oldest and holds no first copy: the snapshot
// of the state it replaces makes one snapshot too many, yet it is read in full first.
TEST(ConfigHistoryCli, RestoringTheSnapshotThatPruningWouldDropSucceeds) {
    ProcessFixture fixture;
    set_provider(fixture, "openai");
    repair(fixture);
    set_provider(fixture, "codex-wrote-this");
    repair(fixture);
    for (int key = 1; key <= 19; ++key) inject_codex(fixture, key);

    json snapshots = list(fixture);
    ASSERT_EQ(snapshots.size(), 21u);
    const std::string target = snapshots[snapshots.size() - 2]["id"];
    auto restored = restore(fixture, target);
    ASSERT_EQ(restored.exit_status, 0) << restored.err;
    EXPECT_EQ(provider_of(fixture), "codex-wrote-this");
    const json after = list(fixture);
    EXPECT_EQ(after[0]["operation"], "restore_config_snapshot");
    EXPECT_EQ(after.size(), 21u) << "pruned once the files were back";
}

// Overwritten by something else entirely: SQLite cannot read the file, which is exactly
// when the good copy is needed. What was there is kept, byte for byte, for an undo.
TEST(ConfigHistoryCli, ADamagedStateDatabaseIsKeptAsItIsAndTheGoodCopyComesBack) {
    ProcessFixture fixture;
    set_provider(fixture, "openai");
    repair(fixture);
    const std::string good = list(fixture)[0]["id"];
    const std::string garbage(4096, 'x');
    write_file(state_database(fixture), garbage);
    for (const char* log : {"-wal", "-shm"}) write_file(state_database(fixture).string() + log, "stale log");

    auto restored = restore(fixture, good);
    ASSERT_EQ(restored.exit_status, 0) << restored.err;
    EXPECT_EQ(provider_of(fixture), "openai");
    for (const char* log : {"-wal", "-shm"}) {
        EXPECT_FALSE(fs::exists(state_database(fixture).string() + log)) << log;
    }

    const json after = list(fixture);
    ASSERT_EQ(after[0]["operation"], "restore_config_snapshot");
    auto undone = restore(fixture, after[0]["id"]);
    ASSERT_EQ(undone.exit_status, 0) << undone.err;
    EXPECT_EQ(read_file(state_database(fixture)), garbage) << "the damaged file as it was";
}

// A writer of a client's files waits while another holds that client's lock (here the
// test, as another instance of the program would), and goes ahead once it is released.
TEST(ConfigHistoryCli, WritersOfOneClientWaitForEachOther) {
    ProcessFixture fixture;
    const fs::path lock_file = fixture.home() / ".local/share/zarvo-ai/snapshots/codex.lock";
    fs::create_directories(lock_file.parent_path());
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const fs::path auth = fixture.home() / ".codex/auth.json";

    std::thread writer([&fixture] { inject_codex(fixture, 1); });
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(fs::exists(auth)) << "written while another writer held the client";
    ::close(fd);
    writer.join();
    EXPECT_TRUE(fs::exists(auth)) << "written once the lock was released";
}

}  // namespace
