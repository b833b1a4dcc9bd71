// The platform layer: argument vectors of both columns, the picker script's escaping,
// application targets, the refusal of option-like text, and detached starts that leave no
// zombie behind.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "clients/io/platform.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

using namespace clients::platform;
using process_tests::wait_for_calls;
using testing_support::FakeTools;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;
using Argv = std::vector<std::string>;

TEST(PlatformCommands, BothColumnsBuildTheirArgumentVectors) {
    struct Case {
        const char* what;
        Argv linux_argv;
        Argv macos_argv;
        std::function<Argv(Platform)> build;
    };
    // The space, quotes and `$(…)` would each matter to a shell. The text must come through as one
    // unchanged argument, since the vectors are meant to run without one.
    const std::string odd = "/tmp/a b/\"q\" $(touch x)";
    // On Linux -U limits the match to the current user's processes, and -A leaves out the
    // ancestors of pkill or pgrep, whose own command lines could contain the pattern that -f looks
    // for. For curl, the "--" ends the options, so an address beginning with "-x" is not read as
    // one.
    const std::vector<Case> cases{
        {"opener", {"xdg-open", odd}, {"open", odd}, [&](Platform p) { return opener_command(odd, p); }},
        {"stopper",
         {"pkill", "-U", std::to_string(::geteuid()), "-A", "-i", "-f", "OpenAI Codex"},
         {"pkill", "-i", "-f", "OpenAI Codex"},
         [](Platform p) { return stop_command("OpenAI Codex", p); }},
        {"prober",
         {"pgrep", "-U", std::to_string(::geteuid()), "-A", "-i", "-f", "claw"},
         {"pgrep", "-i", "-f", "claw"},
         [](Platform p) { return probe_command("claw", p); }},
        {"downloader",
         {"curl", "-L", "-o", "/d/X.dmg", "--", "-x $(id)"},
         {"curl", "-L", "-o", "/d/X.dmg", "--", "-x $(id)"},
         [](Platform p) { return download_command("/d/X.dmg", "-x $(id)", p); }},
        {"application (no such .desktop file)",
         {"xdg-open", odd},
         {"open", "-a", odd},
         [&](Platform p) { return application_command(odd, p); }},
    };
    // The platform is an argument, not a build-time choice, so both columns are checked on
    // whichever system runs the tests.
    for (const auto& c : cases) {
        EXPECT_EQ(c.build(Platform::Linux), c.linux_argv) << c.what;
        EXPECT_EQ(c.build(Platform::MacOS), c.macos_argv) << c.what;
    }
}

TEST(PlatformCommands, DesktopLauncherFilesGoThroughGioLaunch) {
    TempDir dir;
    const std::string launcher = (dir.path() / "My Client.desktop").string();
    write_file(launcher, "[Desktop Entry]\nType=Application\nExec=true\n");
    // The same path gets a different tool on each platform: `gio launch` runs the entry described
    // in the file, whereas macOS treats the path like any other application.
    EXPECT_EQ(application_command(launcher, Platform::Linux), (Argv{"gio", "launch", launcher}));
    EXPECT_EQ(application_command(launcher, Platform::MacOS), (Argv{"open", "-a", launcher}));
}

TEST(PlatformCommands, PickerOfEachColumn) {
    // The name sits inside a single zenity argument, so its quotes and `$(id)` need no escaping.
    // The macOS picker differs: there the name becomes part of a script and has to be escaped.
    EXPECT_EQ(picker_command("Claude \"x\" $(id)", Platform::Linux),
              (Argv{"zenity", "--file-selection", "--title=请选择 Claude \"x\" $(id) 的应用程序",
                    "--file-filter=应用程序 | *.desktop *.AppImage", "--file-filter=所有文件 | *"}));
    auto mac = picker_command("Hermes", Platform::MacOS);
    ASSERT_EQ(mac.size(), 3u);
    EXPECT_EQ(mac[0], "osascript");
    EXPECT_EQ(mac[1], "-e");
    EXPECT_EQ(mac[2], apple_picker_script("Hermes"));
}

TEST(PlatformCommands, AppleScriptKeepsTheNameInsideItsStringLiteral) {
    // `choose file` raises an error when the user cancels. The `on error` branch turns that into
    // an empty answer, so cancelling does not make osascript fail.
    EXPECT_EQ(apple_picker_script("OpenClaw (小龙虾)"),
              "try\n"
              "set f to POSIX path of (choose file of type {\"app\"} with prompt \"请选择 OpenClaw (小龙虾) "
              "的应用安装包 (.app)\")\n"
              "return f\n"
              "on error\n"
              "return \"\"\n"
              "end try");
    // a"b\c has to become a\"b\\c. Unescaped, the quote would end the AppleScript string early and
    // the rest of the name would be read as script.
    const std::string script = apple_picker_script(R"(a"b\c)");
    EXPECT_TRUE(script.contains(R"(请选择 a\"b\\c 的应用安装包)")) << script;
    EXPECT_FALSE(script.ends_with("\n"));
}

TEST(PlatformTargets, ApplicationTargetsOfEachColumn) {
    TempDir dir;
    write_file(dir.path() / "tool", "#!/bin/sh\n");
    write_file(dir.path() / "Client.desktop", "[Desktop Entry]\n");
    std::filesystem::create_directories(dir.path() / "folder");
    struct Case {
        std::string target;
        bool on_linux;
        bool on_macos;
    };
    // The .app ending is case-sensitive and needs nothing on disk. Otherwise the file system
    // decides: a folder counts on both platforms, a plain file on neither, and a .desktop file
    // only on Linux and only if it exists.
    const std::vector<Case> cases{
        {"/nowhere/Claude.app", true, true},  // the ending alone decides
        {"/nowhere/Claude.APP", false, false},
        {(dir.path() / "folder").string(), true, true},
        {(dir.path() / "tool").string(), false, false},
        {(dir.path() / "Client.desktop").string(), true, false},
        {"/nowhere/Missing.desktop", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_application_target(c.target, Platform::Linux), c.on_linux) << c.target;
        EXPECT_EQ(is_application_target(c.target, Platform::MacOS), c.on_macos) << c.target;
    }
}

TEST(PlatformOpener, TextThatWouldReadAsAnOptionIsRefusedAndNothingStarts) {
    TempDir tools_dir;
    // With the fakes on PATH, a target that slipped through would be recorded as a call and would
    // not open anything real.
    FakeTools tools(tools_dir.path());
    tools.add("xdg-open");
    tools.add("gio");
    ScopedEnv path("PATH", tools.path_variable());
    for (std::string target : {"-", "--help", "-a://x", "--version=1"}) {
        auto opened = open_target(target);
        ASSERT_FALSE(opened) << target;
        EXPECT_EQ(opened.error(), "以 \"-\" 开头的目标会被当作命令选项，已拒绝: " + target);
        EXPECT_FALSE(open_application(target)) << target;
    }
    // A detached start could record its call after open_target has returned, so an empty list read
    // at once would prove little.
    EXPECT_TRUE(process_tests::calls_after_settling(tools, "xdg-open").empty());
    EXPECT_TRUE(tools.calls("gio").empty());
}

// Children of this process, from /proc (any state, zombies included).
std::vector<int> child_processes() {
    std::vector<int> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return children;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        // If the process has ended meanwhile, the line stays empty, no ')' is found and the entry
        // is skipped.
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        // The text after the last ')' holds the state and then the parent id: "12 (a) b) Z 7 1"
        // gives Z and 7. The state is read only to step over it, so zombies and running children
        // count alike.
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid()) {
            children.push_back(std::atoi(entry->d_name));
        }
    }
    ::closedir(proc);
    return children;
}

TEST(PlatformOpener, DetachedOpenerIsNoChildOfOursAndLeavesNoZombie) {
    TempDir tools_dir;
    FakeTools tools(tools_dir.path());
    // Still running when open_target returns, then exits: it must not become our zombie.
    tools.add("xdg-open", "", 0, "sleep 0.3\n");
    ScopedEnv path("PATH", tools.path_variable());
    // A child left by something earlier would make the later checks fail for the wrong reason.
    ASSERT_TRUE(child_processes().empty());
    ASSERT_TRUE(open_target("https://example.com/a b"));
    // The opener is still sleeping at this point, so an empty list means that it has another
    // parent, not that it was already waited for.
    EXPECT_TRUE(child_processes().empty());
    // One call with one argument: the space in the address did not split it.
    EXPECT_EQ(wait_for_calls(tools, "xdg-open", 1), (process_tests::Calls{{"https://example.com/a b"}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the opener has exited by now
    // A zombie keeps its /proc entry until its parent waits for it, so one of ours would still
    // show up here.
    EXPECT_TRUE(child_processes().empty());
}

}  // namespace
