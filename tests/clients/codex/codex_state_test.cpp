// The session-visibility repair on a real Codex folder in a throw-away home: a SQLite
// state database made here, session files of every kind, and another connection that
// holds the database's write lock.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "clients/codex/codex_state.hpp"
#include "clients/io/sqlite_db.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::codex_state::CodexRepairOutcome;
using clients::codex_state::repair_codex_session_visibility;
using clients::sqlite::Database;
using namespace std::chrono_literals;
using namespace testing_support;

using Providers = std::map<std::string, std::optional<std::string>>;

// Creates the database file when there is none and throws on failure, so callers get a usable
// connection or a failed test.
Database open_db(const fs::path& path) {
    auto db = Database::open(path, Database::OpenMode::ReadWriteCreate, 0ms);
    if (!db) throw std::runtime_error(db.error());
    return std::move(*db);
}

// Builds the table the repair looks for and fills it from the map. The connection is local, so it
// is gone before the repair opens the same file.
void create_threads(const fs::path& path, const Providers& providers) {
    Database db = open_db(path);
    if (!db.execute("CREATE TABLE threads (id TEXT PRIMARY KEY, title TEXT, model_provider TEXT)")) {
        throw std::runtime_error("create failed");
    }
    for (const auto& [id, provider] : providers) {
        auto insert = db.prepare("INSERT INTO threads (id, title, model_provider) VALUES (?1, 'title', ?2)");
        // An absent provider is bound as SQL NULL, not as empty text. Only the outer result of
        // step() is tested: it holds a flag for "a row is there", which is false after a
        // successful INSERT and must not be taken for a failure.
        if (!insert || !insert->bind(1, id) || !(provider ? insert->bind(2, *provider) : insert->bind_null(2)) ||
            !insert->step()) {
            throw std::runtime_error("insert failed");
        }
    }
}

// Reads the table back in the form create_threads takes, so a test can compare before and after
// directly. The map sorts by id, which makes the row order of the query irrelevant.
Providers read_threads(const fs::path& path) {
    Database db = open_db(path);
    Providers out;
    auto select = db.prepare("SELECT id, model_provider FROM threads");
    if (!select) throw std::runtime_error(select.error());
    while (auto row = select->step()) {
        // The outer result tells whether the step worked, the inner flag whether it produced a
        // row. False here means the end of the rows.
        if (!*row) break;
        // A NULL provider comes back as an empty optional and stays distinct from empty text. The
        // id is dereferenced because these tests always insert one.
        out[*select->column_text(0)] = select->column_text(1);
    }
    return out;
}

// Gives each test its own home, where the repair finds the .codex folder through HOME. The path
// helpers create nothing, so a test makes the folder itself or leaves that to the repair.
class SessionRepairTest : public ::testing::Test {
protected:
    [[nodiscard]] fs::path codex() const { return home_.path() / ".codex"; }
    [[nodiscard]] fs::path database() const { return codex() / "state_5.sqlite"; }
    [[nodiscard]] fs::path sessions() const { return codex() / "sessions"; }

    // Unwraps the outcome and throws on an error, so tests can read the counts at once. The test
    // that expects an error calls the function directly. Without a brand the target provider is
    // zarvo_ai.
    CodexRepairOutcome repair(const std::optional<std::string>& brand = std::nullopt) {
        auto outcome = repair_codex_session_visibility(brand);
        if (!outcome) throw std::runtime_error(outcome.error());
        return *outcome;
    }

    // Has to stand before home_env_, which takes its path while the members are being built.
    TempDir home_;
    ScopedEnv home_env_{"HOME", home_.path().string()};
    ScopedEnv data_home_env_{"XDG_DATA_HOME", std::nullopt};  // snapshots stay in the throw-away home
};

// Of the four threads only t-ours already has the target provider, so three change. t-null matters
// most: in SQL a comparison of NULL with <> is not true, so a plain "differs from" condition would
// pass that row over and count 2.
TEST_F(SessionRepairTest, MovesEveryOtherThreadToTheProviderAndKeepsABackup) {
    fs::create_directories(codex());
    const Providers before = {
        {"t-openai", "openai"}, {"t-null", std::nullopt}, {"t-ours", "zarvo_ai"}, {"t-other", "my_brand"}};
    create_threads(database(), before);

    CodexRepairOutcome first = repair();
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.rows, 3u);
    EXPECT_EQ(first.files, 0u);
    EXPECT_EQ(first.message, "会话可见性校正完成：更新了 3 条数据库线程与 0 个历史会话文件");
    for (const auto& [id, provider] : read_threads(database())) EXPECT_EQ(provider, "zarvo_ai") << id;
    EXPECT_EQ(read_threads(codex() / "state_5.sqlite.bak"), before) << "the copy is taken before the update";

    // Nothing left to change, but the copy is taken again.
    CodexRepairOutcome second = repair();
    EXPECT_EQ(second.rows, 0u);
    EXPECT_EQ(second.files, 0u);
    EXPECT_EQ(second.message, "会话可见性校正完成：更新了 0 条数据库线程与 0 个历史会话文件");
    // The second run has replaced the first backup, which now shows the state after the first
    // repair and no longer the original providers.
    for (const auto& [id, provider] : read_threads(codex() / "state_5.sqlite.bak")) EXPECT_EQ(provider, "zarvo_ai");
}

// "My Brand" becomes my_brand first, so thread a already matches and only b, stored in the raw
// form, changes. The count alone would not prove this: comparing with the raw name would also find
// one differing row, namely a. Reading the rows back tells the two apart.
TEST_F(SessionRepairTest, BrandIdIsSanitizedBeforeAnyComparison) {
    fs::create_directories(codex());
    create_threads(database(), {{"a", "my_brand"}, {"b", "My Brand"}});
    EXPECT_EQ(repair("My Brand").rows, 1u);
    EXPECT_EQ(read_threads(database()), (Providers{{"a", "my_brand"}, {"b", "my_brand"}}));
}

// Three cases in which the repair reports zero rows and still succeeds, since repair() would throw
// on an error.
TEST_F(SessionRepairTest, MissingDatabaseOrThreadsTableLeavesTheDatabaseAlone) {
    // No database at all: nothing is created, no copy made.
    CodexRepairOutcome none = repair();
    EXPECT_EQ(none.rows, 0u);
    EXPECT_FALSE(fs::exists(database()));
    EXPECT_FALSE(fs::exists(codex() / "state_5.sqlite.bak"));

    // A database of another shape.
    {
        // Opening works because the repair above has created the .codex folder, which this test
        // does not do itself. The inner scope ends the connection before the bytes of the file are
        // taken.
        Database db = open_db(database());
        // The table has a model_provider column with a value that would need changing, but it is
        // not called threads, so it must be left alone.
        ASSERT_TRUE(db.execute("CREATE TABLE sessions (model_provider TEXT); INSERT INTO sessions VALUES ('openai')"));
    }
    const std::string bytes = read_file(database());
    EXPECT_EQ(repair().rows, 0u);
    EXPECT_EQ(read_file(database()), bytes);
    EXPECT_FALSE(fs::exists(codex() / "state_5.sqlite.bak"));

    // A file that is no database at all.
    write_file(database(), "not a database");
    EXPECT_EQ(repair().rows, 0u);
    EXPECT_EQ(read_file(database()), "not a database");
}

// A database that stays locked is no error for the repair: it reports success with zero rows and
// leaves the providers as they were.
TEST_F(SessionRepairTest, WriteLockHeldPastTheBusyWaitCountsZeroRows) {
    fs::create_directories(codex());
    create_threads(database(), {{"a", "openai"}, {"b", "openai"}});
    Database codex_app = open_db(database());
    // BEGIN IMMEDIATE takes the write lock at once and the open transaction keeps it. The update
    // touches titles only, so it cannot disturb the provider check at the end.
    ASSERT_TRUE(codex_app.execute("BEGIN IMMEDIATE; UPDATE threads SET title = 'busy'"));

    // A steady clock, because a change of the system time during the wait would falsify the
    // measured span.
    auto started = std::chrono::steady_clock::now();
    CodexRepairOutcome outcome = repair();
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(outcome.rows, 0u);
    EXPECT_TRUE(outcome.success);
    // The repair waited for the lock before giving up, rather than failing at once.
    EXPECT_GE(waited, 4s);

    ASSERT_TRUE(codex_app.execute("ROLLBACK"));
    EXPECT_EQ(read_threads(database()), (Providers{{"a", "openai"}, {"b", "openai"}}));
}

// The lock goes after one second, well within the wait of at least four seconds that the test
// above measures, so the update gets its turn and changes both rows.
TEST_F(SessionRepairTest, WriteLockReleasedWithinTheBusyWaitLetsTheUpdateThrough) {
    fs::create_directories(codex());
    create_threads(database(), {{"a", "openai"}, {"b", "openai"}});
    Database codex_app = open_db(database());
    ASSERT_TRUE(codex_app.execute("BEGIN IMMEDIATE; UPDATE threads SET title = 'busy'"));
    // The commit has to come from a second thread, as this one is blocked inside the repair while
    // it waits.
    std::thread release([&] {
        std::this_thread::sleep_for(1s);
        (void)codex_app.execute("COMMIT");
    });
    CodexRepairOutcome outcome = repair();
    // The thread uses codex_app by reference and has to be joined before its object is destroyed,
    // or the program would be terminated.
    release.join();
    EXPECT_EQ(outcome.rows, 2u);
    EXPECT_EQ(read_threads(database()), (Providers{{"a", "zarvo_ai"}, {"b", "zarvo_ai"}}));
}

// With automatic checkpoints off and the connection still open, the row "new" sits in the
// write-ahead log and not in the main file. A plain copy of state_5.sqlite would hold "old" alone,
// so finding both rows shows that the backup takes in the log. Both still read openai, since it is
// made before the update.
TEST_F(SessionRepairTest, BackupIsConsistentWhileCodexHoldsTheDatabaseInWalMode) {
    fs::create_directories(codex());
    create_threads(database(), {{"old", "openai"}});
    Database codex_app = open_db(database());
    ASSERT_TRUE(
        codex_app.execute("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                          "INSERT INTO threads (id, title, model_provider) VALUES ('new', 't', 'openai')"));

    EXPECT_EQ(repair().rows, 2u);
    EXPECT_EQ(read_threads(codex() / "state_5.sqlite.bak"), (Providers{{"new", "openai"}, {"old", "openai"}}));
}

struct SessionFile {
    // Relative to the sessions folder, and it may contain folders of its own.
    std::string name;
    std::string content;
    std::optional<std::string> expected;  // nullopt: left byte for byte as it was
};

// Double spaces, a non-ASCII letter, an empty line and trailing blanks: parsing and writing this
// part again, or trimming it, would change the bytes and show up in the comparison.
const std::string kRest = "{\"type\":\"response_item\",  \"payload\":{\"text\":\"héllo\"}}\n\n  trailing  \n";

// A first line, its line feed and the given rest.
std::string lines(std::string_view first, std::string_view rest = "") {
    return std::string(first) + "\n" + std::string(rest);
}

// Four of these files are to change: matching, null-provider, rollout-dated and four-levels-down.
// The others each miss one condition. binary-rest has a first line that matches but is left alone
// because the bytes after it are not valid UTF-8, and no-final-line-feed because its only line is
// not ended.
std::vector<SessionFile> session_fixtures() {
    const std::string meta_openai =
        R"({"type": "session_meta", "timestamp": "2025-01-02T03:04:05Z", "payload": {"model_provider": "openai", "id": "s1", "cwd": "/w"}})";
    // The rewritten line is the parsed object written out compactly with its keys sorted, so
    // payload comes before timestamp and type, and the blanks of the source line are gone.
    const std::string repaired =
        R"({"payload":{"cwd":"/w","id":"s1","model_provider":"zarvo_ai"},"timestamp":"2025-01-02T03:04:05Z","type":"session_meta"})";
    // A provider of null counts as another provider and is replaced, while a payload without the
    // key, as in no_provider_key, is left as it is.
    const std::string null_provider = R"({"type":"session_meta","payload":{"model_provider":null}})";
    const std::string null_repaired = R"({"payload":{"model_provider":"zarvo_ai"},"type":"session_meta"})";
    // The blanks after the colons are deliberate: writing this line again would drop them, so even
    // a rewrite with the same values would be noticed.
    const std::string already_ours = R"({"type": "session_meta", "payload": {"model_provider": "zarvo_ai"}})";
    const std::string no_provider_key = R"({"type":"session_meta","payload":{"id":"s2"}})";
    const std::string not_meta = R"({"type":"turn_context","payload":{"model_provider":"openai"}})";
    // A model_provider beside the payload does not count, only one inside a payload object.
    const std::string payload_not_object = R"({"type":"session_meta","model_provider":"openai","payload":[1]})";
    const std::string broken_json = R"({"type":"session_meta","payload":{"model_provider":"openai")";
    return {
        {"matching.jsonl", lines(meta_openai, kRest), lines(repaired, kRest)},
        {"null-provider.jsonl", lines(null_provider, "rest\n"), lines(null_repaired, "rest\n")},
        {"already-ours.jsonl", lines(already_ours, kRest), std::nullopt},
        {"no-provider-key.jsonl", lines(no_provider_key, kRest), std::nullopt},
        {"no-final-line-feed.jsonl", meta_openai, std::nullopt},
        {"not-meta.jsonl", lines(not_meta), std::nullopt},
        {"payload-not-object.jsonl", lines(payload_not_object), std::nullopt},
        {"broken-json.jsonl", lines(broken_json), std::nullopt},
        {"binary-rest.jsonl", lines(meta_openai, "valid\n\xff\xfe broken bytes\n"), std::nullopt},
        {"wrong-extension.json", lines(meta_openai), std::nullopt},
        // Codex keeps its sessions in dated folders; four folder levels are searched.
        {"2025/01/02/rollout-dated.jsonl", lines(meta_openai, kRest), lines(repaired, kRest)},
        {"a/b/c/d/four-levels-down.jsonl", lines(meta_openai), lines(repaired)},
        {"a/b/c/d/e/five-levels-down.jsonl", lines(meta_openai), std::nullopt},
        {"2025/01/02/wrong-extension.json", lines(meta_openai), std::nullopt},
    };
}

TEST_F(SessionRepairTest, RewritesOnlyMatchingSessionFilesFirstLineAndKeepsTheRest) {
    const auto fixtures = session_fixtures();
    for (const auto& file : fixtures) write_file(sessions() / file.name, file.content);
    ::chmod((sessions() / "matching.jsonl").c_str(), 0640);
    // A linked folder is not followed: its sessions belong to wherever it points.
    const fs::path elsewhere = home_.path() / "elsewhere";
    // The first fixture is one that the repair rewrites, so this copy would change if the link
    // were followed.
    write_file(elsewhere / "linked.jsonl", session_fixtures().front().content);
    fs::create_directory_symlink(elsewhere, sessions() / "linked-folder");

    CodexRepairOutcome first = repair();
    // The count agrees with the four fixtures that have an expected content. Rows stay at zero
    // because this test makes no database.
    EXPECT_EQ(first.files, 4u);
    EXPECT_EQ(first.rows, 0u);
    EXPECT_EQ(first.message, "会话可见性校正完成：更新了 0 条数据库线程与 4 个历史会话文件");
    for (const auto& file : fixtures) {
        EXPECT_EQ(read_file(sessions() / file.name), file.expected.value_or(file.content)) << file.name;
    }
    EXPECT_EQ(read_file(elsewhere / "linked.jsonl"), session_fixtures().front().content);
    struct stat info {};
    ASSERT_EQ(::stat((sessions() / "matching.jsonl").c_str(), &info), 0);
    // The mask takes in the set-id and sticky bits as well. 0640 was set by hand above, so a
    // replacement file with default permissions would be unlikely to match.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "a rewritten file keeps its permission bits";

    // The rewritten files now carry the target provider, so a second run finds nothing to do. The
    // walk after it makes sure that neither run left a temporary file behind.
    EXPECT_EQ(repair().files, 0u);
    for (const auto& entry : fs::recursive_directory_iterator(sessions())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// Bytes this process has read through read() and friends, from /proc/self/io.
std::uint64_t bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        // The counter covers the whole process and includes reads served from the page cache, so a
        // file written a moment ago still counts. Only the difference between two calls says
        // anything.
        if (key == "rchar:") return value;
    }
    throw std::runtime_error("no rchar in /proc/self/io");
}

// The rest is 8388608 bytes, and the limit for the unchanged file is 1048576. That leaves room for
// whatever else the process reads meanwhile, yet reading the file whole would exceed it eightfold.
TEST_F(SessionRepairTest, FileNeedingNoChangeIsReadNoFurtherThanItsFirstLine) {
    const std::string long_rest(8 << 20, 'x');
    write_file(sessions() / "ours.jsonl",
               lines(R"({"type":"session_meta","payload":{"model_provider":"zarvo_ai"}})", long_rest));

    std::uint64_t before = bytes_read_so_far();
    EXPECT_EQ(repair().files, 0u);
    EXPECT_LT(bytes_read_so_far() - before, 1u << 20);

    // The same file for another provider is read whole, so the measure does see reads.
    write_file(sessions() / "ours.jsonl",
               lines(R"({"type":"session_meta","payload":{"model_provider":"openai"}})", long_rest));
    before = bytes_read_so_far();
    EXPECT_EQ(repair().files, 1u);
    // Replacing the first line means carrying the rest over, so at least its full length has to be
    // read.
    EXPECT_GE(bytes_read_so_far() - before, long_rest.size());
}

TEST_F(SessionRepairTest, CodexFolderThatCannotBeCreatedIsTheError) {
    // Covers the HOME of the fixture until the test ends. A regular file stands where the home
    // folder should be, so no folder can be made below it, not even by root.
    ScopedEnv blocked_home("HOME", (home_.path() / "file-not-folder").string());
    write_file(home_.path() / "file-not-folder", "x");
    auto outcome = repair_codex_session_visibility(std::nullopt);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().starts_with("创建 .codex 目录失败: ")) << outcome.error();
}

}  // namespace
