// Configuration snapshots from outside: every operation that writes a client's files run
// through `zarvo-ai invoke` in a throw-away home (fake tools first on PATH, a process
// table of the test's own),
// then list_config_snapshots and restore_config_snapshot, checking the files byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "clients/io/sqlite_db.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using process_tests::ProcessFixture;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::write_file;
using namespace std::chrono_literals;

// Equality covers bytes and mode together. Because TreeState is a map keyed by relative path,
// comparing two trees also catches a file that was added or is missing, not just one whose content
// changed.
struct FileState {
    std::string content;
    unsigned mode;
    bool operator==(const FileState&) const = default;
};
using TreeState = std::map<std::string, FileState>;

// Gives the permission bits plus setuid, setgid and sticky, with the file type masked off. A path
// that cannot be examined gives 0, so a missing file looks the same as one with no permissions at
// all.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every file of the home with its bytes and mode, except our own snapshots and the one
// ".bak" copy each writer keeps beside a file it replaces.
TreeState tree_state(const fs::path& home) {
    TreeState state;
    // Written with an explicit iterator because stopping the descent into a folder has to be asked
    // of the iterator itself, which a range-based loop would hide.
    for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), home).string();
        // The folder is visited before its contents, so matching it exactly once is enough to
        // leave out everything below it.
        if (relative == ".local/share/zarvo-ai") {
            it.disable_recursion_pending();
            continue;
        }
        // Directories are not recorded, so an empty folder left behind goes unnoticed in a tree
        // comparison. A test that cares about one needs a check of its own.
        if (!it->is_regular_file() || relative.ends_with(".bak")) continue;
        state[relative] = {read_file(it->path()), mode_of(it->path())};
    }
    return state;
}

// Below this folder each snapshot has a folder named by its id, holding manifest.json and the kept
// copies as files/0, files/1 and so on.
fs::path snapshots_of(const ProcessFixture& fixture, const std::string& client) {
    return fixture.home() / ".local/share/zarvo-ai/snapshots" / client;
}

// Only the client and the key vary. Repeating a call with the same key therefore asks for nothing
// new, while another key forces a real change to the files.
std::string injection_args(const std::string& client, const std::string& key) {
    return json{{"clientId", client},
                {"gatewayUrl", "https://gw.example/v1"},
                {"apiKey", key},
                {"brandId", "zarvo-ai"},
                {"brandName", "Zarvo AI"}}
        .dump();
}

// Takes the object by value, so the caller's JSON stays as it was. On a key present in both, the
// member from the second argument wins.
json with(json object, const json& more) {
    object.update(more);
    return object;
}

// The result is returned unchecked, since the refusal tests need the exit status and error text of
// a failed command.
ProcessResult run(ProcessFixture& fixture, const std::string& command, const json& args) {
    return fixture.invoke(command, "-", args.dump());
}

// A failed assertion here leaves only this helper. The calling test records the failure but
// carries on, so its later checks may fail as a consequence.
void inject(ProcessFixture& fixture, const std::string& client, const std::string& key = "sk-first") {
    auto result = fixture.invoke("inject_client_configuration", "-", injection_args(client, key));
    ASSERT_EQ(result.exit_status, 0) << result.err;
}

// ASSERT needs a function returning void, so this one uses EXPECT and answers a failed command
// with an empty array instead of parsing its output. Entries come newest first: index 0 is the
// latest snapshot and back() the oldest.
json list(ProcessFixture& fixture, const std::string& client) {
    auto result = run(fixture, "list_config_snapshots", {{"clientId", client}});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    return result.exit_status == 0 ? json::parse(result.out) : json::array();
}

ProcessResult restore(ProcessFixture& fixture, const std::string& client, const std::string& id) {
    return run(fixture, "restore_config_snapshot", {{"clientId", client}, {"snapshotId", id}});
}

// Hand-written files with comments and members no injection knows about.
struct HandWritten {
    std::string client;
    // Sorted by path, and the tests rely on begin() naming the same file each time. For codex that
    // is .codex/auth.json, which sorts before .codex/config.toml, so it is the file whose mode
    // gets changed by hand.
    std::map<std::string, std::string> files;
    std::vector<std::string> created;  // files the first injection adds
};

// The contents carry what parsing and rewriting would easily lose: comments, unusual spacing, and
// for claude a single line with no final newline. Only putting back the original bytes satisfies
// the comparison.
const std::vector<HandWritten>& hand_written() {
    static const std::vector<HandWritten> cases = {
        {"codex",
         {{".codex/config.toml", "# my own settings\nmodel = \"o3\"  # keep\n\n[profiles.work]\nmodel = \"gpt-5\"\n"},
          {".codex/auth.json", "{\n  // signed in by hand\n  \"tokens\": {\"id\": \"abc\"},\n  \"mine\": 1\n}\n"}},
         {".codex/zarvo_ai-model-catalog.json"}},
        {"claude",
         {{"Library/Application Support/Claude/claude_desktop_config.json",
           "{\"mcpServers\": {\"fs\": {\"command\": \"npx\"}}, \"theme\": \"dark\"}"}},
         {}},
        {"opencode",
         {{".config/opencode/opencode.jsonc",
           "{\n  // my providers\n  \"provider\": {\"mine\": {\"npm\": \"x\"}},\n  \"model\": \"mine/a\"\n}\n"}},
         {".local/share/opencode/auth.json", ".opencode/config.json"}},
        {"hermes", {{".hermes/config.yaml", "# hand written\nmodel: \"local\"\nextra: yes\n"}}, {}},
        {"clawbot",
         {{".openclaw/openclaw.json", "{\n  // agents I use\n  \"agents\": {\"defaults\": {\"workspace\": \"~/w\"}}\n}\n"}},
         {}},
    };
    return cases;
}

TEST(ConfigSnapshotsCli, FirstInjectionIsUndoneByteForByteAndTheRestoreItselfCanBeUndone) {
    for (const auto& c : hand_written()) {
        SCOPED_TRACE(c.client);
        ProcessFixture fixture;
        testing_support::StandInProcess client;
        // The entry carries the pid of a real child process, so whether the restore stopped the
        // client can be observed as that process ending by a signal.
        fixture.processes().add({"/opt/" + c.client + "/" + c.client}, std::nullopt, client.pid());
        for (const auto& [name, content] : c.files) write_file(fixture.home() / name, content);
        ::chmod((fixture.home() / c.files.begin()->first).c_str(), 0640);
        // Taken after the mode was set to 0640, so the restore must bring that mode back although
        // the file is at 0600 by then.
        const TreeState before = tree_state(fixture.home());

        inject(fixture, c.client);
        const TreeState injected = tree_state(fixture.home());
        // Without this check, an injection that did nothing would let the later comparison with
        // the starting state pass without proving anything.
        ASSERT_NE(injected, before);
        for (const auto& name : c.created) EXPECT_TRUE(injected.contains(name)) << name;
        ::chmod((fixture.home() / c.files.begin()->first).c_str(), 0600);  // changed since, by hand

        json snapshots = list(fixture, c.client);
        ASSERT_EQ(snapshots.size(), 1u);
        EXPECT_EQ(snapshots[0]["operation"], "inject_client_configuration");
        // Files the injection created are listed too, with existed false and size 0. A file that
        // was there reports its size before the injection: hermes' config.yaml would show 15 + 15
        // + 11 = 41 bytes.
        for (const auto& file : snapshots[0]["files"]) {
            const auto relative = fs::relative(file["path"].get<std::string>(), fixture.home()).string();
            EXPECT_EQ(file["existed"], before.contains(relative)) << relative;
            EXPECT_EQ(file["size"], before.contains(relative) ? before.at(relative).content.size() : 0u) << relative;
        }

        auto restored = restore(fixture, c.client, snapshots[0]["id"]);
        ASSERT_EQ(restored.exit_status, 0) << restored.err;
        EXPECT_EQ(tree_state(fixture.home()), before) << "comments, foreign members, modes back; new files gone";
        EXPECT_TRUE(client.ended_by_signal(10s)) << "the client is stopped before its files change";

        // The restore kept what it replaced: restoring that gives back the injected files.
        json after_restore = list(fixture, c.client);
        ASSERT_EQ(after_restore.size(), 2u);
        EXPECT_EQ(after_restore[0]["operation"], "restore_config_snapshot");
        auto undone = restore(fixture, c.client, after_restore[0]["id"]);
        ASSERT_EQ(undone.exit_status, 0) << undone.err;
        // The injected tree was recorded before the change to 0600, but the restore's own snapshot
        // was taken after it. Undoing the restore therefore gives the injected bytes with mode
        // 0600 on that one file.
        TreeState expected = injected;
        expected[c.files.begin()->first].mode = 0600;
        EXPECT_EQ(tree_state(fixture.home()), expected);
    }
}

TEST(ConfigSnapshotsCli, AnOperationThatChangesNothingMakesNoSnapshot) {
    for (const std::string client : {"codex", "claude", "opencode", "hermes", "clawbot"}) {
        SCOPED_TRACE(client);
        ProcessFixture fixture;
        inject(fixture, client);
        // Same client and same key as the line before, so the files already hold what would be
        // written and the count stays at 1. Only the second key brings it to 2.
        inject(fixture, client);
        EXPECT_EQ(list(fixture, client).size(), 1u);
        inject(fixture, client, "sk-second");
        EXPECT_EQ(list(fixture, client).size(), 2u);
    }
}

TEST(ConfigSnapshotsCli, TheFirstSnapshotSurvivesTwentyFiveLaterOnes) {
    ProcessFixture fixture;
    write_file(fixture.home() / ".hermes/config.yaml", "# before we ever wrote\n");
    inject(fixture, "hermes", "sk-0");
    const std::string first_id = list(fixture, "hermes")[0]["id"];
    // With sk-0 this makes 26 changes and as many snapshots. Keeping the first and the 20 newest
    // leaves 21, so the five taken for sk-1 to sk-5 are the ones dropped.
    for (int i = 1; i <= 25; ++i) inject(fixture, "hermes", "sk-" + std::to_string(i));

    json snapshots = list(fixture, "hermes");
    ASSERT_EQ(snapshots.size(), 21u) << "the 20 newest and the first";
    EXPECT_EQ(snapshots.back()["id"], first_id);
    // Ids compare as text, with a newer one greater. Index 19 is the oldest of the 20 newest, and
    // index 20 is the first snapshot, checked above.
    EXPECT_LT(snapshots[19]["id"].get<std::string>(), snapshots[18]["id"].get<std::string>()) << "newest first";
    // Looks at the disk rather than the listing: a pruned snapshot must lose its folder too, and
    // nothing else may be left in this directory.
    for (const auto& entry : fs::directory_iterator(snapshots_of(fixture, "hermes"))) {
        const std::string id = entry.path().filename().string();
        EXPECT_TRUE(std::ranges::any_of(snapshots, [&](const json& s) { return s["id"] == id; })) << id;
    }
    // The copies can hold API keys and sign-in tokens, so neither the client's folder nor a single
    // snapshot may be open to other users.
    EXPECT_EQ(mode_of(snapshots_of(fixture, "hermes")), 0700u);
    EXPECT_EQ(mode_of(snapshots_of(fixture, "hermes") / first_id), 0700u);

    ASSERT_EQ(restore(fixture, "hermes", first_id).exit_status, 0);
    EXPECT_EQ(read_file(fixture.home() / ".hermes/config.yaml"), "# before we ever wrote\n");
}

TEST(ConfigSnapshotsCli, EveryWritingOperationIsUndoable) {
    struct Case {
        std::string name;
        std::string client;
        std::string command;
        json args;
    };
    const json skill_args = {{"gatewayUrl", "https://gw.example/v1"}, {"apiKey", "sk-img"}};
    // Installs under test use another key than the one installed beforehand, so they change files.
    const json new_skill_args = {{"gatewayUrl", "https://gw.example/v1"}, {"apiKey", "sk-img-2"}};
    const std::vector<Case> cases = {
        {"quick settings", "codex", "save_codex_quick_config",
         {{"config", {{"context_window_1m", true}, {"auto_compact_limit", 900000}}}}},
        {"codex skill install", "codex", "inject_image_skill", with(json{{"clientId", "codex"}}, new_skill_args)},
        {"opencode skill install", "opencode", "inject_image_skill", with(json{{"clientId", "opencode"}}, new_skill_args)},
        {"claude skill install", "claude", "inject_image_skill", with(json{{"clientId", "claude"}}, new_skill_args)},
        {"hermes skill removal", "hermes", "restore_image_skill", {{"clientId", "hermes"}}},
        {"codex skill removal", "codex", "restore_image_skill", {{"clientId", "codex"}}},
        {"session repair", "codex", "repair_codex_session_visibility", {{"brandId", "zarvo-ai"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessFixture fixture;
        const fs::path home = fixture.home();
        // All cases start from the same files, so each command finds something to change. The
        // rollout file, for instance, names another provider, which is what the session repair
        // rewrites.
        write_file(home / ".codex/config.toml", "# mine\nmodel = \"gpt-image-1\"\n");
        write_file(home / "Library/Application Support/Claude/claude_desktop_config.json", "{\"env\": {\"A\": \"1\"}}");
        write_file(home / ".codex/sessions/2026/01/02/rollout-a.jsonl",
                   "{\"type\":\"session_meta\",\"payload\":{\"model_provider\":\"openai\"}}\n{\"rest\":1}\n");
        // A package installed earlier, for the removals.
        for (const std::string client : {"hermes", "codex"}) {
            auto installed = run(fixture, "inject_image_skill", with(json{{"clientId", client}}, skill_args));
            ASSERT_EQ(installed.exit_status, 0) << installed.err;
        }
        // The installs above made snapshots of their own. Dropping them means the single entry
        // expected below can only come from the command under test.
        fs::remove_all(home / ".local/share/zarvo-ai");
        const TreeState before = tree_state(home);

        auto done = run(fixture, c.command, c.args);
        ASSERT_EQ(done.exit_status, 0) << done.err;
        ASSERT_NE(tree_state(home), before);
        json snapshots = list(fixture, c.client);
        ASSERT_EQ(snapshots.size(), 1u);
        EXPECT_EQ(snapshots[0]["operation"], c.command);

        auto restored = restore(fixture, c.client, snapshots[0]["id"]);
        ASSERT_EQ(restored.exit_status, 0) << restored.err;
        EXPECT_EQ(tree_state(home), before);
        auto status = run(fixture, "check_image_skill_status", {{"clientId", c.client}});
        // The status must match the state before the command. Codex and hermes had a package from
        // the setup, so it is there again even after a removal, while opencode and claude had
        // none. This also covers empty folders, which the tree comparison cannot see.
        EXPECT_EQ(status.out, (c.client == "codex" || c.client == "hermes") ? "true\n" : "false\n")
            << "an emptied package folder is removed, not left to look installed";
    }
}

TEST(ConfigSnapshotsCli, ACorruptedSnapshotIsRefusedAndNothingChanges) {
    ProcessFixture fixture;
    testing_support::StandInProcess client;
    fixture.processes().add({"/opt/codex/codex"}, std::nullopt, client.pid());
    write_file(fixture.home() / ".codex/config.toml", "# mine\n");
    inject(fixture, "codex");
    const std::string id = list(fixture, "codex")[0]["id"];
    const fs::path copy = snapshots_of(fixture, "codex") / id / "files" / "1";
    ASSERT_TRUE(fs::exists(copy));
    const std::string original_copy = read_file(copy);
    const TreeState injected = tree_state(fixture.home());

    // One byte more, and the same size with one byte changed.
    for (const std::string& damaged : {original_copy + "x", std::string("# mind\n")}) {
        // Owner write permission is added first so that the test can overwrite the copy even where
        // it was stored read-only.
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
        write_file(copy, damaged);
        auto refused = restore(fixture, "codex", id);
        EXPECT_EQ(refused.exit_status, 1);
        // The longer copy could be caught by its size alone, but "# mind" is exactly as long as "#
        // mine", 7 bytes with the newline, so only the checksum tells them apart.
        EXPECT_NE(refused.err.find("SHA-256"), std::string::npos) << refused.err;
        EXPECT_EQ(tree_state(fixture.home()), injected);
        EXPECT_EQ(list(fixture, "codex").size(), 1u) << "no snapshot of a restore that did not happen";
        // Shows the order of a restore: the copies are checked before the client is stopped, so a
        // refusal costs the user nothing.
        EXPECT_TRUE(client.still_running(0ms)) << "the client is left running";
    }
    fs::remove(copy);
    EXPECT_EQ(restore(fixture, "codex", id).exit_status, 1);
    EXPECT_EQ(tree_state(fixture.home()), injected);
}

// A session file of several megabytes is checked and copied back piece by piece: a copy
// damaged in its very last byte is still refused, and an intact one comes back whole.
TEST(ConfigSnapshotsCli, ALargeSessionFileIsCheckedToItsLastByteAndComesBackWhole) {
    ProcessFixture fixture;
    const std::string session = ".codex/sessions/2026/01/02/rollout-long.jsonl";
    std::string text = "{\"type\":\"session_meta\",\"payload\":{\"model_provider\":\"openai\"}}\n";
    // Stops within a few hundred bytes after 5242880 + 12345 = 5255225, which is not a multiple of
    // 4 KiB or 1 MiB, so reading in pieces of such sizes ends on a partial one. Line lengths vary,
    // so piece boundaries fall at different places within lines.
    for (int line = 0; text.size() < (5u << 20) + 12345; ++line) {
        text += "{\"line\":" + std::to_string(line) + ",\"text\":\"" + std::string(200 + line % 97, static_cast<char>('a' + line % 26)) + "\"}\n";
    }
    write_file(fixture.home() / session, text);
    const TreeState before = tree_state(fixture.home());
    auto repaired = run(fixture, "repair_codex_session_visibility", {{"brandId", "zarvo-ai"}});
    ASSERT_EQ(repaired.exit_status, 0) << repaired.err;
    const TreeState changed = tree_state(fixture.home());
    ASSERT_NE(changed, before);
    const json snapshot = list(fixture, "codex")[0];
    // This home has neither a configuration nor a state database, so the session file is the only
    // entry and its copy is number 0.
    ASSERT_EQ(snapshot["files"].size(), 1u);
    const fs::path copy = snapshots_of(fixture, "codex") / snapshot["id"].get<std::string>() / "files" / "0";
    ASSERT_EQ(read_file(copy), text);

    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    // Replaces the final newline with another byte and keeps the size, so a checksum that skipped
    // the last piece would miss it.
    write_file(copy, text.substr(0, text.size() - 1) + "!");
    auto refused = restore(fixture, "codex", snapshot["id"]);
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_NE(refused.err.find("SHA-256"), std::string::npos) << refused.err;
    EXPECT_EQ(tree_state(fixture.home()), changed);

    // A refusal must not use up the snapshot: once the copy is intact again, the same id restores.
    write_file(copy, text);
    auto restored = restore(fixture, "codex", snapshot["id"]);
    ASSERT_EQ(restored.exit_status, 0) << restored.err;
    EXPECT_EQ(tree_state(fixture.home()), before);
}

TEST(ConfigSnapshotsCli, AManifestNamingOtherFilesIsRefusedAndNothingIsWritten) {
    ProcessFixture fixture;
    const fs::path home = fixture.home();
    write_file(home / ".codex/config.toml", "# mine\n");
    write_file(home / ".bashrc", "export KEEP=1\n");
    inject(fixture, "codex");
    const std::string id = list(fixture, "codex")[0]["id"];
    const fs::path manifest_path = snapshots_of(fixture, "codex") / id / "manifest.json";
    const json manifest = json::parse(read_file(manifest_path));
    const TreeState injected = tree_state(home);

    // In turn: a file outside the client's folders, a path that starts inside .codex but leaves it
    // through "..", a file in the sessions folder that is not a rollout, a skill file under
    // .claude, an absolute path outside the home, and a relative path.
    const std::vector<std::string> foreign = {
        (home / ".bashrc").string(),
        (home / ".codex/../.bashrc").string(),
        (home / ".codex/sessions/notes.txt").string(),
        (home / ".claude/skills/ai-image-generator/SKILL.md").string(),
        "/tmp/zarvo-snapshot-elsewhere",
        ".codex/config.toml",
    };
    for (const auto& path : foreign) {
        SCOPED_TRACE(path);
        json tampered = manifest;
        // Only entry 1 is altered and entry 0 stays valid, so a restore that wrote entries while
        // still checking them could change a file before reaching the bad one. The unchanged tree
        // rules that out.
        tampered["files"][1]["path"] = path;
        write_file(manifest_path, tampered.dump(2));
        auto refused = restore(fixture, "codex", id);
        EXPECT_EQ(refused.exit_status, 1);
        // The expected text means "no changes were made".
        EXPECT_NE(refused.err.find("未做任何修改"), std::string::npos) << refused.err;
        EXPECT_EQ(tree_state(home), injected);
        // This path lies outside the home, so the tree comparison cannot notice it. It is shared
        // by the whole machine, and a file left there by anything else would fail the test.
        EXPECT_FALSE(fs::exists("/tmp/zarvo-snapshot-elsewhere"));
    }
    // A database path recorded as a plain file would bypass the database's own locking.
    json tampered = manifest;
    tampered["files"][1]["path"] = (home / ".codex/state_5.sqlite").string();
    write_file(manifest_path, tampered.dump(2));
    EXPECT_EQ(restore(fixture, "codex", id).exit_status, 1);
    // The home never had a database, so its mere existence would show that the entry had been
    // written.
    EXPECT_FALSE(fs::exists(home / ".codex/state_5.sqlite"));
}

TEST(ConfigSnapshotsCli, UnknownClientsAndSnapshotsAreRefused) {
    ProcessFixture fixture;
    inject(fixture, "codex");
    const std::string id = list(fixture, "codex")[0]["id"];
    struct Case {
        std::string client;
        std::string id;
        std::string message;
    };
    // In turn: client names are case-sensitive, an id counts only under its own client, an id is
    // not followed as a path even where that path leads to a real snapshot, and a well-formed id
    // must exist. The messages mean "unsupported client type" and "configuration snapshot not
    // found", followed by the input as given.
    const std::vector<Case> cases = {
        {"Codex", id, "不支持的客户端类型: Codex"},
        {"claude", id, "未找到配置快照: " + id},
        {"codex", "../codex/" + id, "未找到配置快照: ../codex/" + id},
        {"codex", "20260101T000000-000000", "未找到配置快照: 20260101T000000-000000"},
    };
    for (const auto& c : cases) {
        auto refused = restore(fixture, c.client, c.id);
        EXPECT_EQ(refused.exit_status, 1);
        EXPECT_EQ(refused.err, c.message + "\n");
    }
    // Listing a name with no snapshots kept under it prints an empty array, where a restore would
    // fail.
    auto listed = run(fixture, "list_config_snapshots", {{"clientId", "openclaw"}});
    EXPECT_EQ(listed.out, "[]\n");
}

// Codex keeps its state database open in write-ahead-log mode while it runs; a restore
// must leave it consistent for that connection, not swap the file under it.
TEST(ConfigSnapshotsCli, CodexDatabaseIsRestoredConsistentWhileAnotherConnectionHoldsIt) {
    using clients::sqlite::Database;
    ProcessFixture fixture;
    const fs::path database = fixture.home() / ".codex/state_5.sqlite";
    fs::create_directories(database.parent_path());
    // Stays open until the test ends and does all the reading, so the rows checked below are what
    // a running Codex would see.
    auto codex_app = Database::open(database, Database::OpenMode::ReadWriteCreate, 5000ms);
    ASSERT_TRUE(codex_app);
    ASSERT_TRUE(codex_app->execute("PRAGMA journal_mode=WAL; "
                                   "CREATE TABLE threads (id TEXT PRIMARY KEY, model_provider TEXT); "
                                   "INSERT INTO threads VALUES ('a', 'openai'), ('b', NULL), ('c', 'mine')"));
    auto providers = [&codex_app] {
        std::vector<std::string> out;
        // ifnull turns a NULL provider into '-', so each row yields text that can be dereferenced.
        // The statement ends with the call, which releases its read transaction before the next
        // command runs.
        auto select = codex_app->prepare("SELECT ifnull(model_provider, '-') FROM threads ORDER BY id");
        while (select && select->step().value_or(false)) out.push_back(*select->column_text(0));
        return out;
    };
    const std::vector<std::string> original = {"openai", "-", "mine"};

    auto repaired = run(fixture, "repair_codex_session_visibility", {{"brandId", "zarvo-ai"}});
    ASSERT_EQ(repaired.exit_status, 0) << repaired.err;
    EXPECT_EQ(providers(), (std::vector<std::string>{"zarvo_ai", "zarvo_ai", "zarvo_ai"}));
    // Added after the repair's snapshot, so the row must vanish with the first restore and return
    // when that restore is undone.
    ASSERT_TRUE(codex_app->execute("INSERT INTO threads VALUES ('d', 'later')"));  // a write of Codex's own

    json snapshots = list(fixture, "codex");
    ASSERT_EQ(snapshots.size(), 1u);
    auto restored = restore(fixture, "codex", snapshots[0]["id"]);
    ASSERT_EQ(restored.exit_status, 0) << restored.err;

    EXPECT_EQ(providers(), original) << "the open connection reads the restored rows";
    {
        // In their own scope: a statement left unfinished would keep the connection's
        // read transaction, and with it an old view of the database, open.
        auto check = codex_app->prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check && check->step().value_or(false));
        EXPECT_EQ(check->column_text(0), "ok");
        // The restored content must not switch the file to another journal mode while this
        // connection is using the write-ahead log.
        auto mode = codex_app->prepare("PRAGMA journal_mode");
        ASSERT_TRUE(mode && mode->step().value_or(false));
        EXPECT_EQ(mode->column_text(0), "wal");
    }

    // The state it replaced (with Codex's later row) was kept, and restores as well.
    json after = list(fixture, "codex");
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(restore(fixture, "codex", after[0]["id"]).exit_status, 0);
    // All four rows come back, with the repaired providers and not the original ones, so the kept
    // state is the one from just before the restore.
    EXPECT_EQ(providers(), (std::vector<std::string>{"zarvo_ai", "zarvo_ai", "zarvo_ai", "later"}));
}

}  // namespace
