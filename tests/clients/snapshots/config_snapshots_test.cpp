// The snapshot module in process: when a scope makes a snapshot and what goes into it,
// where snapshots live, which files a restore may write, and how a manifest is checked.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "clients/io/sqlite_db.hpp"
#include "clients/snapshots/change_scope.hpp"
#include "clients/snapshots/client_files.hpp"
#include "clients/snapshots/snapshot_store.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace clients::snapshots;
using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// Every test gets its own fixture object, so each starts with an empty home and nothing one test
// stores is seen by another.
class SnapshotTest : public ::testing::Test {
protected:
    // Only computes the default location and creates nothing, so a test can also use it to show
    // that no folder appeared.
    [[nodiscard]] fs::path snapshots() const { return home_.path() / ".local/share/zarvo-ai/snapshots"; }

    // Must stay declared before home_env_, whose initialiser calls home_.path(); members are built
    // in declaration order and destroyed in reverse.
    TempDir home_;
    ScopedEnv home_env_{"HOME", home_.path().string()};
    // An absolute data home inherited from the developer's shell would move the store away from
    // the path snapshots() returns.
    ScopedEnv data_env_{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv app_data_env_{"LOCALAPPDATA", std::nullopt};
};

TEST_F(SnapshotTest, NoChangeMakesNoSnapshot) {
    const fs::path config = home_.path() / ".hermes/config.yaml";
    write_file(config, "same\n");
    ASSERT_TRUE(before_change(config)) << "outside a scope the hooks do nothing";
    {
        ChangeScope scope("hermes", "inject_client_configuration");
        // Three hooks with nothing to keep: the new content equals what is on disk, the list is
        // empty, and the folder to remove does not exist.
        ASSERT_TRUE(before_write(config, "same\n"));
        ASSERT_TRUE(before_change(std::vector<fs::path>{}));
        ASSERT_TRUE(before_remove_tree(home_.path() / ".hermes/skills/ai-image-generator"));
        EXPECT_EQ(scope.snapshot_id(), std::nullopt);
    }
    // Checked after the scope has closed, so a folder created while closing it would be caught
    // too.
    EXPECT_FALSE(fs::exists(snapshots()));
}

TEST_F(SnapshotTest, TheStateBeforeTheOperationIsWhatIsKept) {
    const fs::path config = home_.path() / ".openclaw/openclaw.json";
    const fs::path package = home_.path() / ".openclaw/skills/ai-image-generator";
    write_file(config, "{\"mine\": 1}");
    ::chmod(config.c_str(), 0640);
    write_file(package / "SKILL.md", "old skill");
    std::string id;
    {
        ChangeScope scope("openclaw", "inject_image_skill");
        ASSERT_TRUE(before_write(config, "{\"ours\": 2}"));
        // The hook does not write the file; the test does. The disk now holds "ours": 2, so a
        // second copy taken by the next hook would show up as the wrong content in stored copy 0.
        write_file(config, "{\"ours\": 2}");
        ASSERT_TRUE(before_write(config, "{\"ours\": 3}"));  // a second write in the same operation
        ASSERT_TRUE(before_remove_tree(package));
        // This file does not exist yet. It still gets an entry, with existed false, which tells a
        // restore that there was no such file before.
        ASSERT_TRUE(before_change(home_.path() / ".openclaw/new.json"));
        ASSERT_TRUE(scope.snapshot_id());
        id = *scope.snapshot_id();
    }
    // The scope was opened as "openclaw", yet its snapshot is filed and loaded under "clawbot".
    auto manifest = load_manifest("clawbot", id);
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->operation, "inject_image_skill");
    // Four hook calls give three entries: the repeated write of the config adds none, and the
    // package folder counts as its single file. Entries follow the order of the first hook call,
    // and the same index selects the stored copy.
    ASSERT_EQ(manifest->files.size(), 3u);
    EXPECT_EQ(manifest->files[0].path, config);
    EXPECT_EQ(manifest->files[0].mode, 0640u);
    EXPECT_EQ(manifest->files[1].path, package / "SKILL.md");
    EXPECT_FALSE(manifest->files[2].existed);
    auto verified = verify_copies(*manifest);
    ASSERT_TRUE(verified) << verified.error();
    const fs::path folder = snapshots() / "clawbot" / id;
    EXPECT_EQ(read_file(stored_copy(folder, 0)), "{\"mine\": 1}");
    EXPECT_EQ(read_file(stored_copy(folder, 1)), "old skill");
    EXPECT_FALSE(fs::exists(stored_copy(folder, 2)));
    // The time differs on each run, so only the length is compared: 24 characters, down to
    // milliseconds and the closing Z.
    EXPECT_EQ(manifest->created_at.size(), std::string("2026-12-15T23:17:25.123Z").size());
}

TEST_F(SnapshotTest, SnapshotsLiveInTheDataHomeWhenItIsAnAbsoluteFolder) {
    TempDir data;
    const fs::path config = home_.path() / ".hermes/config.yaml";
    // The relative value is not used as a folder: its expected path is the default one under the
    // home.
    for (const auto& [value, expected] : std::vector<std::pair<std::string, fs::path>>{
             {data.path().string(), data.path() / "zarvo-ai/snapshots/hermes"},
             {"relative/share", snapshots() / "hermes"}}) {
        ScopedEnv data_home("XDG_DATA_HOME", value);
        // Declared after data_home, so the scope closes while the variable still has this round's
        // value.
        ChangeScope scope("hermes", "inject_client_configuration");
        // The config was never created here; a file that is about to appear is enough to make a
        // snapshot.
        ASSERT_TRUE(before_change(config));
        ASSERT_TRUE(scope.snapshot_id());
        // The scope is still open at this point, so the manifest has to be on disk as soon as the
        // hook returns, before the client's file is touched.
        EXPECT_TRUE(fs::exists(expected / *scope.snapshot_id() / "manifest.json")) << value;
    }
}

TEST_F(SnapshotTest, OnlyTheFilesAClientsOperationsWriteMayBeRestored) {
    const fs::path h = home_.path();
    struct Case {
        std::string client;
        fs::path path;
        FileKind kind;
        bool allowed;
    };
    // None of these files is created, so the path, client and kind decide. The kind must match:
    // state_5.sqlite passes as Database and fails as Plain, config.toml the other way round. The
    // path with "../.." resolves to .codex/config.toml, which is allowed when written directly,
    // but is refused in this form.
    const std::vector<Case> cases = {
        {"codex", h / ".codex/config.toml", FileKind::Plain, true},
        {"codex", h / ".codex/zarvo_ai-model-catalog.json", FileKind::Plain, true},
        {"codex", h / ".codex/sessions/2026/01/02/rollout-a.jsonl", FileKind::Plain, true},
        {"codex", h / ".codex/skills/ai-image-generator/scripts/generate.py", FileKind::Plain, true},
        {"codex", h / ".codex/state_5.sqlite", FileKind::Database, true},
        {"codex", h / ".codex/state_5.sqlite", FileKind::Plain, false},
        {"codex", h / ".codex/config.toml", FileKind::Database, false},
        {"codex", h / ".codex/sessions/notes.txt", FileKind::Plain, false},
        {"codex", h / ".codex/-model-catalog.json/x", FileKind::Plain, false},
        {"codex", h / ".codex/skills/other/SKILL.md", FileKind::Plain, false},
        {"codex", h / ".codex/skills/ai-image-generator/../../config.toml", FileKind::Plain, false},
        {"codex", h / ".bashrc", FileKind::Plain, false},
        {"codex", ".codex/config.toml", FileKind::Plain, false},
        {"claude", h / "Library/Application Support/Claude/claude_desktop_config.json", FileKind::Plain, true},
        {"claude", h / ".codex/config.toml", FileKind::Plain, false},
        {"opencode", h / ".config/opencode/skills/zarvo-image/SKILL.md", FileKind::Plain, true},
        {"opencode", h / ".local/share/opencode/auth.json", FileKind::Plain, true},
        {"hermes", h / "AppData/Local/Hermes/config.json", FileKind::Plain, true},
        {"clawbot", h / ".openclaw/openclaw.json", FileKind::Plain, true},
        {"clawbot", h / ".openclaw/skills", FileKind::Plain, false},
        {"unknown", h / ".openclaw/openclaw.json", FileKind::Plain, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_client_file(c.client, c.path, c.kind), c.allowed) << c.client << " " << c.path;
    }
    // The file lies two levels down, in scripts, yet the answer is the package's top folder. A
    // config file sits among files of the client's own, so it has no owned folder.
    EXPECT_EQ(owned_folder_of("codex", h / ".codex/skills/ai-image-generator/scripts/generate.py"),
              h / ".codex/skills/ai-image-generator");
    EXPECT_EQ(owned_folder_of("codex", h / ".codex/config.toml"), std::nullopt);
}

TEST_F(SnapshotTest, AManifestIsTrustedOnlyWhereItWasWritten) {
    const fs::path config = home_.path() / ".hermes/config.yaml";
    std::string id;
    {
        ChangeScope scope("hermes", "inject_client_configuration");
        ASSERT_TRUE(before_change(config));
        id = *scope.snapshot_id();
    }
    // Shows that the manifest loads from its own place, so the refusals below come from the move
    // and not from a broken manifest.
    ASSERT_TRUE(load_manifest("hermes", id));
    // The same manifest moved under another id or client is not that snapshot.
    fs::create_directories(snapshots() / "hermes/20000101T000000-000000");
    fs::copy_file(snapshots() / "hermes" / id / "manifest.json",
                  snapshots() / "hermes/20000101T000000-000000/manifest.json");
    fs::create_directories(snapshots() / "codex");
    // Copies the whole folder under the same id, so the client is the only thing that no longer
    // matches.
    fs::copy(snapshots() / "hermes" / id, snapshots() / "codex" / id, fs::copy_options::recursive);
    EXPECT_FALSE(load_manifest("hermes", "20000101T000000-000000"));
    EXPECT_FALSE(load_manifest("codex", id));
    for (const std::string bad_id : {"", "..", "../hermes", "a/b", "-rf"}) EXPECT_FALSE(is_snapshot_id(bad_id)) << bad_id;
    auto listed = list_snapshots("hermes");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u) << "an unreadable manifest is left out of the list";
    EXPECT_EQ(listed->front().id, id);
}

TEST_F(SnapshotTest, ADatabaseIsStoredAsOneSelfContainedFile) {
    using clients::sqlite::Database;
    const fs::path database = home_.path() / ".codex/state_5.sqlite";
    fs::create_directories(database.parent_path());
    // This connection stays open to the end of the test. In WAL mode the new row can still be in
    // the -wal file, so copying the main file alone could lose it.
    auto db = Database::open(database, Database::OpenMode::ReadWriteCreate, 1000ms);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("PRAGMA journal_mode=WAL; CREATE TABLE threads (id TEXT); INSERT INTO threads VALUES ('a')"));
    std::string id;
    {
        ChangeScope scope("codex", "repair_codex_session_visibility");
        ASSERT_TRUE(before_database_change(database, *db));
        id = *scope.snapshot_id();
    }
    const fs::path copy = stored_copy(snapshots() / "codex" / id, 0);
    const std::string bytes = read_file(copy);
    // Guards the index below: a missing or cut-off copy fails here instead of being read past its
    // end.
    ASSERT_GT(bytes.size(), 20u);
    // Byte 18 of an SQLite header is the write version: 1 for a rollback journal, 2 for WAL, which
    // is what the source database uses.
    EXPECT_EQ(bytes[18], 1) << "rollback-journal format: reading it needs no files beside it";
    auto stored = Database::open(copy, Database::OpenMode::ReadOnly, 0ms);
    ASSERT_TRUE(stored);
    {
        auto select = stored->prepare("SELECT id FROM threads");
        // A failed prepare stops at the first operand, and a failed step counts as no row, so
        // either one ends the test before the column is read.
        ASSERT_TRUE(select && select->step().value_or(false));
        EXPECT_EQ(select->column_text(0), "a");
    }
    // Looked for while the copy is still open, since SQLite may remove a -wal file when the last
    // connection closes.
    EXPECT_FALSE(fs::exists(copy.string() + "-wal"));
    auto manifest = load_manifest("codex", id);
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(verify_copies(*manifest)) << "opening it read-only changed no byte";
}

}  // namespace
