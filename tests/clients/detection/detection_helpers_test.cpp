// The detection building blocks: path markers, keyword matching, the two-level search,
// the running-process probe (over a table of the test's own, and through `pgrep` where
// there is no table) and the running-bundle probe.
#include <gtest/gtest.h>

#include <unistd.h>

#include "clients/detection/detection_helpers.hpp"
#include "clients/detection/detector.hpp"
#include "clients/detection/running_client.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::FakeTools;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

TEST(IsCliOrBinPath, RecognisesToolsHelpersAndPackages) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"/usr/local/bin/codex", true},
        {"/opt/codex/bin", true},
        {"C:\\Tools\\BIN\\codex.exe", true},
        {"C:\\Tools\\bin", true},
        {"/home/u/.npm/node_modules/@openai/codex/codex", true},
        {"/Applications/Codex.app/Contents/Resources/codex-command-runner", true},
        {"/x/Codex-CLI/run", true},
        {"/Applications/Codex.app", false},
        {"/Applications/Codex.app/Contents/MacOS/Codex", false},
        {"/opt/binaries/codex", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(clients::is_cli_or_bin_path(path), expected) << path;
}

TEST(StripExeSuffixes, RemovesEveryTrailingExe) {
    EXPECT_EQ(clients::strip_exe_suffixes("Codex.exe"), "Codex");
    EXPECT_EQ(clients::strip_exe_suffixes("a.exe.exe"), "a");
    EXPECT_EQ(clients::strip_exe_suffixes("claw.exe"), "claw");
    EXPECT_EQ(clients::strip_exe_suffixes("ChatGPT"), "ChatGPT");
    EXPECT_EQ(clients::strip_exe_suffixes("x.EXE"), "x.EXE");
}

TEST(SystemDirectories, EmptyVariablesCountAsUnset) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    struct Case {
        std::optional<std::string> local, programs;
        fs::path expected_local, expected_programs;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, home.path() / "AppData" / "Local", "C:\\Program Files"},
        {"", "", home.path() / "AppData" / "Local", "C:\\Program Files"},
        {"/srv/local", "/srv/programs", "/srv/local", "/srv/programs"},
    };
    for (const auto& c : cases) {
        ScopedEnv local("LOCALAPPDATA", c.local);
        ScopedEnv programs("ProgramFiles", c.programs);
        const auto dirs = clients::get_system_directories();
        EXPECT_EQ(dirs.local_app_data, c.expected_local) << c.local.value_or("(unset)");
        EXPECT_EQ(dirs.program_files, c.expected_programs) << c.programs.value_or("(unset)");
    }
}

TEST(FindFromProcs, SkipsToolPathsAndKeepsLetterCase) {
    const std::vector<std::string> entries = {"/usr/local/bin/codex", "",
                                              "/Applications/Codex.app/Contents/MacOS/Codex"};
    EXPECT_EQ(clients::find_from_procs(entries, {"codex"}), "/Applications/Codex.app/Contents/MacOS/Codex");
    EXPECT_EQ(clients::find_from_procs(entries, {"claude"}), std::nullopt);
    // Keywords are tried per entry, so the first matching entry wins whatever keyword hit.
    EXPECT_EQ(clients::find_from_procs({"/opt/ChatGPT/ChatGPT", "/opt/codex/Codex"}, {"codex", "chatgpt"}),
              "/opt/ChatGPT/ChatGPT");
}

TEST(FindFromShortcuts, ReturnsOnlyRegularFiles) {
    TempDir dir;
    write_file(dir.path() / "Claude.desktop", "[Desktop Entry]\n");
    fs::create_directories(dir.path() / "Claude.app");
    const std::vector<clients::AppBundleEntry> entries = {
        {"claude.app", (dir.path() / "Claude.app").string()},
        {"claude.desktop", (dir.path() / "Claude.desktop").string()},
    };
    EXPECT_EQ(clients::find_from_shortcuts(entries, {"claude"}), (dir.path() / "Claude.desktop").string());
    EXPECT_EQ(clients::find_from_shortcuts({entries[0]}, {"claude"}), std::nullopt);
}

TEST(FindInSubdirectories, SearchesOneAndTwoLevelsOnly) {
    TempDir dir;
    const fs::path root = dir.path() / "hermes";
    write_file(root / "hermes.exe", "root itself is not searched");
    write_file(root / "a" / "b" / "c" / "hermes.exe", "three levels is too deep");
    EXPECT_EQ(clients::find_in_subdirectories(root, "hermes.exe"), std::nullopt);

    write_file(root / "a" / "b" / "hermes.exe", "two levels");
    EXPECT_EQ(clients::find_in_subdirectories(root, "hermes.exe"), root / "a" / "b" / "hermes.exe");
    write_file(root / "a" / "hermes.exe", "one level wins within the same child");
    EXPECT_EQ(clients::find_in_subdirectories(root, "hermes.exe"), root / "a" / "hermes.exe");

    EXPECT_EQ(clients::find_in_subdirectories(dir.path() / "missing", "hermes.exe"), std::nullopt);
    EXPECT_EQ(clients::find_in_subdirectories(root / "hermes.exe", "hermes.exe"), std::nullopt);
}

TEST(FindFirstExistingFile, AcceptsFilesAndFoldersAndFollowsLinks) {
    TempDir dir;
    fs::create_directories(dir.path() / "App.app");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    const auto found =
        clients::find_first_existing_file({dir.path() / "absent", dir.path() / "dangling", dir.path() / "App.app"});
    EXPECT_EQ(found, dir.path() / "App.app");
    EXPECT_EQ(clients::find_first_existing_file({dir.path() / "absent"}), std::nullopt);
}

class ProbeTest : public ::testing::Test {
protected:
    TempDir tools_dir;
    FakeTools tools{tools_dir.path()};
    ScopedEnv path{"PATH", tools.path_variable()};
};

// The probe over a process table matches as `pgrep -i -f` does: a pattern (an extended
// regular expression) anywhere in the full command line, in any letter case, never our own
// line of ancestors; and no child process starts.
TEST_F(ProbeTest, IsProcessRunningMatchesCommandLinesLikePgrep) {
    using namespace std::string_literals;
    TempDir proc;
    testing_support::FakeProcessTable table(proc.path());
    tools.add("pgrep", "4242\n", 0);  // would answer yes to anything, were it asked
    const int own = table.add({"zarvo-ai", "invoke", "detect_installed_clients", "{\"customPaths\":{\"hermes\":\"/x/Hermes\"}}"});
    const int shell = table.add({"/bin/sh", "-c", "zarvo-ai invoke x OpenClaw"}, "/bin/sh", std::nullopt, 1);
    table.add({"/opt/ChatGPT/ChatGPT", "--type=gpu"}, "/opt/ChatGPT/ChatGPT");
    table.add({"python3", "-m", "opencode_server", "--port", "9"});
    table.add({"/usr/lib/firefox/firefox"}, "/usr/lib/firefox/firefox");
    const auto running = clients::RunningProcesses::from_table(proc.path(), {own, shell});

    struct Case {
        std::string name;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"ChatGPT.exe", true},     // ".exe" removed, then found in the program path
        {"chatgpt", true},         // any letter case
        {"--TYPE=GPU", true},      // anywhere in the arguments, not only the program
        {"OpenCode.exe", true},    // inside an argument
        {"gpt --type", true},      // across the space between two arguments
        {"Chat.PT", true},         // a pattern, not a plain text
        {"^/opt/chatgpt", true},   // anchored at the start of the command line
        {"^chatgpt", false},
        {"Hermes", false},         // only our own command line names it
        {"OpenClaw", false},       // only our caller's does
        {"claude", false},
        {"[", false},              // a pattern that does not compile finds nothing
    };
    for (const auto& c : cases) EXPECT_EQ(clients::is_process_running(c.name, running), c.expected) << c.name;
    EXPECT_TRUE(tools.calls("pgrep").empty());
}

// Without a process table (macOS) each probe asks `pgrep`.
TEST_F(ProbeTest, IsProcessRunningWithoutATableNeedsPgrepsSuccessAndOutput) {
    const auto running = clients::RunningProcesses::through_tools();
    tools.add("pgrep", "4242\n", 0);
    EXPECT_TRUE(clients::is_process_running("Codex.exe", running));
    EXPECT_EQ(tools.calls("pgrep"), (std::vector<std::vector<std::string>>{{"-U", std::to_string(::geteuid()), "-A", "-i", "-f", "Codex"}}));

    tools.add("pgrep", "", 0);
    EXPECT_FALSE(clients::is_process_running("Codex", running));
    tools.add("pgrep", "4242\n", 1);
    EXPECT_FALSE(clients::is_process_running("Codex", running));

    ScopedEnv no_tools("PATH", tools_dir.path().string() + "/missing");
    EXPECT_FALSE(clients::is_process_running("Codex", running));
}

TEST_F(ProbeTest, RunningBundleIsCutAtTheFirstAppAndUnquoted) {
    TempDir apps;
    fs::create_directories(apps.path() / "Claude.app" / "Contents" / "MacOS");
    fs::create_directories(apps.path() / "My Tools.app");
    const std::string claude = (apps.path() / "Claude.app").string();
    const std::vector<std::string> lines = {"/usr/sbin/cupsd -l", "/nowhere/Claude.app/Contents/MacOS/Claude",
                                            "\"" + claude + "/Contents/MacOS/Claude\" --type=renderer"};
    EXPECT_EQ(clients::bundle_in_command_lines(lines, "Claude"), claude);

    // The cut is at the first ".app" of the line, even when it is not the client's.
    EXPECT_EQ(clients::bundle_in_command_lines({(apps.path() / "My Tools.app").string() + "/x --open /Applications/Codex.app"},
                                               "Codex"),
              (apps.path() / "My Tools.app").string());
}

TEST_F(ProbeTest, RunningBundleUnknownIdDoesNotListProcesses) {
    tools.add("ps", "/Applications/Codex.app/Contents/MacOS/Codex\n");
    EXPECT_EQ(clients::detect_running_client_process("Codex"), std::nullopt);
    EXPECT_TRUE(tools.calls("ps").empty());
    // A listed bundle that is not on disk is no capture. Asked through the list itself: on Linux
    // the process table answers instead, and a parallel test binary named like a client is in it.
    EXPECT_EQ(clients::bundle_in_command_lines({"/Applications/Codex.app/Contents/MacOS/Codex"}, "Codex"), std::nullopt);
}

TEST(FindRunningApplication, OnlyTheProgramDecidesAndOurOwnLineIsSpared) {
    using namespace std::string_literals;
    TempDir proc;
    TempDir apps;
    const fs::path codex = apps.path() / "OpenAI Codex" / "Codex";
    write_file(codex, "");
    auto process = [&](int pid, const std::string& exe, const std::string& command_line) {
        const fs::path dir = proc.path() / std::to_string(pid);
        write_file(dir / "cmdline", command_line);
        fs::create_symlink(exe, dir / "exe");
    };
    process(10, codex.string(), "zarvo-ai\0invoke\0detect_running_client_process\0"s);  // our own line
    process(20, "/usr/bin/vim", "vim\0notes/codex.md\0"s);                          // the name only as an argument
    process(30, "/usr/local/bin/codex", "codex\0"s);                                  // a command-line tool
    process(40, "/nowhere/Codex/Codex", "/nowhere/Codex/Codex\0"s);                   // gone from the disk
    const std::vector<std::string_view> keywords = {"codex.exe", "chatgpt.exe", "codex", "chatgpt"};
    EXPECT_EQ(clients::find_running_application("Codex", keywords, {10, 1}, proc.path()), std::nullopt);

    process(50, "/opt/electron/electron", (codex.string() + "\0--type=gpu\0"s));  // started as the client
    EXPECT_EQ(clients::find_running_application("Codex", keywords, {10, 1}, proc.path()), codex.string());
    EXPECT_EQ(clients::find_running_application("Codex", keywords, {}, proc.path()), codex.string());
}

TEST(FilterClientProcessNames, KeepsMatchingLinesWithTheirCase) {
    const std::string listing = "COMM\n"
                                "/Applications/Codex.app/Contents/MacOS/Codex\n"
                                "/usr/libexec/syslogd\n"
                                "  /opt/Hermes/Hermes  \r\n"
                                "ChatGPT Helper\n"
                                "/opt/OpenClaw/OpenClaw\n";
    EXPECT_EQ(clients::detector::filter_client_process_names(listing),
              (std::vector<std::string>{"/Applications/Codex.app/Contents/MacOS/Codex", "/opt/Hermes/Hermes",
                                        "ChatGPT Helper", "/opt/OpenClaw/OpenClaw"}));
}

}  // namespace
