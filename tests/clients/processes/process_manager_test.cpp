// Stopping and launching clients and opening links, from outside through
// `zarvo-ai invoke` with a throw-away home, fake tools that record their arguments and a
// process table of the test's own whose client entries are stand-in processes a stop
// really ends; the failures of tools that cannot start, in process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

#include "clients/processes/process_manager.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using process_tests::Calls;
using process_tests::calls_after_settling;
using process_tests::ProcessFixture;
using process_tests::wait_for_calls;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// Building the arguments as JSON and dumping them escapes quotes, backslashes and spaces in paths
// and addresses, so the tests can pass awkward names as they are.
std::string args_of(const nlohmann::json& object) { return object.dump(); }

// Text replies are unquoted so that tests compare plain messages. Another kind of value stays as
// JSON text and shows up in the failed comparison; output that is not JSON throws and fails the
// test.
std::string reply_text(const std::string& out) {
    auto reply = nlohmann::json::parse(out);
    return reply.is_string() ? reply.get<std::string>() : reply.dump();
}

using testing_support::StandInProcess;
using namespace std::chrono_literals;

// One stand-in process per command line, entered in the fixture's table under its own id.
struct StandIns {
    // Kept in the order of the command lines: entry i belongs to command line i, and the tests
    // pair them by that index.
    std::vector<std::unique_ptr<StandInProcess>> processes;

    // Since the table lists each command line under the id of a real child process, a stop that
    // signals the id it found really ends that process, and the test can watch it happen.
    StandIns(ProcessFixture& fixture, const std::vector<std::vector<std::string>>& command_lines) {
        for (const auto& line : command_lines) {
            processes.push_back(std::make_unique<StandInProcess>());
            fixture.processes().add(line, std::nullopt, processes.back()->pid());
        }
    }
};

// Every id runs against the whole table, so each case checks what is spared as well as what is
// ended: "codex" must end entries 0 and 1 and leave 2 to 6 running.
TEST(KillClientProcess, EndsEveryProcessMatchingAPatternOfTheIdAndAnswersWhetherItHadAList) {
    // The processes of the table, and which ids' stops end each of them.
    const std::vector<std::vector<std::string>> command_lines = {
        {"/opt/OpenAI Codex/Codex", "--type=gpu"},       // codex
        {"/usr/lib/chatgpt/chatgpt"},                    // codex ("ChatGPT", any letter case)
        {"/opt/Claude/claude"},                          // claude
        {"python3", "-m", "hermes.agent"},               // hermes, named in an argument
        {"/home/u/.local/share/SomeClawTool/run"},       // clawbot and openclaw ("claw")
        {"/opt/OpenCode/opencode-desktop"},              // opencode
        {"/usr/bin/vim", "notes.txt"},                   // nobody's
    };
    struct Case {
        std::string id;
        // Indexes into command_lines.
        std::vector<size_t> ended;
        // Whether the id has a pattern list, not whether a process was ended: a known id answers
        // true even when nothing matches.
        bool reply;
    };
    // Ids are compared exactly, unlike the patterns, which ignore letter case: "Codex" has no
    // list, so it ends nothing and answers false. "clawbot" and "openclaw" share entry 4 because
    // both look for "claw".
    const std::vector<Case> cases{
        {"codex", {0, 1}, true},  {"claude", {2}, true},   {"hermes", {3}, true}, {"clawbot", {4}, true},
        {"openclaw", {4}, true},  {"opencode", {5}, true}, {"Codex", {}, false},  {"unknown", {}, false},
    };
    for (const auto& c : cases) {
        ProcessFixture fixture;
        StandIns stand_ins(fixture, command_lines);
        auto result = fixture.invoke("kill_client_process", args_of({{"clientId", c.id}}));
        ASSERT_EQ(result.exit_status, 0) << c.id << ": " << result.err;
        EXPECT_EQ(result.out, c.reply ? "true\n" : "false\n") << c.id;
        for (size_t i = 0; i < command_lines.size(); ++i) {
            auto& process = *stand_ins.processes[i];
            // A matching process gets up to ten seconds to die from the signal. A spared one is
            // checked without waiting, as the invoke has already returned.
            if (std::ranges::find(c.ended, i) != c.ended.end()) {
                EXPECT_TRUE(process.ended_by_signal(10s)) << c.id << " spared " << command_lines[i][0];
            } else {
                EXPECT_TRUE(process.still_running(0ms)) << c.id << " ended " << command_lines[i][0];
            }
        }
        EXPECT_TRUE(fixture.tools().calls("pkill").empty()) << "the table answers; no pkill starts";
    }
}

TEST(KillClientProcess, StopTargetsAreEachMatchingProcessOnceAndNeverOurOwnLine) {
    using namespace std::string_literals;
    TempDir proc;
    testing_support::FakeProcessTable table(proc.path());
    // This line contains "codex" in its arguments and would match. It is left out only because its
    // id is passed to from_table below; otherwise a stop could end the shell that asked for it.
    const int caller = table.add({"/bin/sh", "-c", "zarvo-ai invoke kill_client_process codex"});
    // Matches through both "codex" and "chatgpt". Its id must appear once in the result, or it
    // would be signalled twice.
    const int both = table.add({"/opt/OpenAI Codex/Codex", "--chatgpt"});  // two patterns, one stop
    const int helper = table.add({"/opt/OpenAI Codex/resources/codex", "app-server"});
    table.add({"/usr/bin/vim"});
    const auto running = clients::RunningProcesses::from_table(proc.path(), {caller});
    // The ids are expected in the order the processes were added, without the caller and without
    // vim.
    EXPECT_EQ(clients::process_manager::stop_targets("codex", running), (std::vector<int>{both, helper}));
    EXPECT_TRUE(clients::process_manager::stop_targets("nobody", running).empty());
}

TEST(KillClientProcess, PausesAfterTheStopEvenWithoutAListOrAStopper) {
    TempDir empty_path, empty_table;
    ScopedEnv path("PATH", empty_path.path().string());
    // The call runs inside the test process with no fixture around it, so the table it reads has
    // to be replaced by an empty one here.
    ScopedEnv table(testing_support::kProcessTableVariable, empty_table.path().string());
    // One id with a pattern list and one without: both must take at least the full pause, and only
    // the return value tells them apart.
    for (const char* id : {"claude", "nobody"}) {
        // The steady clock cannot be set back or forward, so a change of the system time does not
        // upset the measured pause.
        auto started = std::chrono::steady_clock::now();
        bool had_list = clients::process_manager::kill_client_process(id);
        EXPECT_GE(std::chrono::steady_clock::now() - started, clients::process_manager::kStopSettlePause) << id;
        EXPECT_EQ(had_list, std::string(id) == "claude");
    }
}

// The home folder exists only once the loop has made a fixture, so everything that contains a path
// is a function of the home rather than a finished string.
struct LaunchCase {
    std::string name;
    std::string client_id;
    std::function<std::optional<std::string>(const fs::path& home)> custom_path;  // nullopt: key absent
    std::function<void(const fs::path& home)> prepare;
    std::function<std::string(const fs::path& home)> expected_message;
    // An empty list also marks the case as a failure: the loop then expects exit status 1 and the
    // message on standard error. Otherwise it expects status 0 and the message as the reply.
    Calls (*expected_opener)(const fs::path& home);
};

TEST(LaunchClientApp, ChoosesTheTargetAndTheWayToStartIt) {
    auto nothing = [](const fs::path&) {};
    // The scheme is captured by value because the returned function runs in the loop, long after
    // this call has ended. make_dir does the same with its path.
    auto handler_for = [](std::string scheme) {
        return [scheme](const fs::path& home) { testing_support::register_scheme_handler(home, scheme); };
    };
    auto no_custom = [](const fs::path&) -> std::optional<std::string> { return std::nullopt; };
    auto make_dir = [](std::string relative) {
        return [relative](const fs::path& home) { fs::create_directories(home / relative); };
    };
    const std::vector<LaunchCase> cases{
        {"codex found nowhere opens its protocol address", "codex", no_custom, handler_for("codex"),
         [](const fs::path&) { return std::string("已通过系统协议成功唤起客户端: codex://"); },
         [](const fs::path&) { return Calls{{"codex://"}}; }},
        {"an address nothing handles is refused, not reported as launched", "codex", no_custom, nothing,
         [](const fs::path&) { return std::string("系统中没有能打开 codex:// 地址的程序，请先下载安装客户端"); },
         [](const fs::path&) { return Calls{}; }},
        {"missing custom path starts over with a fallback application", "hermes",
         [](const fs::path& home) -> std::optional<std::string> { return (home / "gone" / "Hermes.app").string(); },
         make_dir("Applications/Hermes.app"),
         [](const fs::path& home) { return "已成功启动 macOS 应用: " + (home / "Applications/Hermes.app").string(); },
         [](const fs::path& home) { return Calls{{(home / "Applications/Hermes.app").string()}}; }},
        {"missing custom path of codex without fallback starts over with its address", "codex",
         [](const fs::path& home) -> std::optional<std::string> { return (home / "gone").string(); },
         handler_for("codex"), [](const fs::path&) { return std::string("已通过系统协议成功唤起客户端: codex://"); },
         [](const fs::path&) { return Calls{{"codex://"}}; }},
        {"missing custom path without fallback fails", "hermes",
         [](const fs::path& home) -> std::optional<std::string> { return (home / "gone" / "Hermes.app").string(); },
         nothing,
         [](const fs::path& home) { return "目标应用程序不存在: " + (home / "gone" / "Hermes.app").string(); },
         [](const fs::path&) { return Calls{}; }},
        {"blank custom path behaves as none", "claude",
         [](const fs::path&) -> std::optional<std::string> { return std::string(" \t "); },
         make_dir("Applications/Claude.app"),
         [](const fs::path& home) { return "已成功启动 macOS 应用: " + (home / "Applications/Claude.app").string(); },
         [](const fs::path& home) { return Calls{{(home / "Applications/Claude.app").string()}}; }},
        {"unknown id fails after the stop", "openclaw", no_custom, nothing,
         [](const fs::path&) { return std::string("未识别的客户端 ID: openclaw"); },
         [](const fs::path&) { return Calls{}; }},
        {"client without any installation fails", "hermes", no_custom, nothing,
         [](const fs::path&) { return std::string("未在本机检测到【Hermes 桌面版本】的桌面安装路径，请先下载安装"); },
         [](const fs::path&) { return Calls{}; }},
        {"directory without .app is opened as an application", "opencode",
         [](const fs::path& home) -> std::optional<std::string> { return (home / "apps" / "OpenCode").string(); },
         make_dir("apps/OpenCode"),
         [](const fs::path& home) { return "已成功启动 macOS 应用: " + (home / "apps" / "OpenCode").string(); },
         [](const fs::path& home) { return Calls{{(home / "apps" / "OpenCode").string()}}; }},
        {"target with spaces, quotes and $(...) arrives as one argument", "claude",
         [](const fs::path& home) -> std::optional<std::string> {
             // A shell would split this name at its spaces and run the touch. The opener must
             // receive it unchanged as one argument, and no file "pwned" may appear.
             return (home / "it's \"my\" $(touch pwned) app.app").string();
         },
         make_dir("it's \"my\" $(touch pwned) app.app"),
         [](const fs::path& home) {
             return "已成功启动 macOS 应用: " + (home / "it's \"my\" $(touch pwned) app.app").string();
         },
         [](const fs::path& home) { return Calls{{(home / "it's \"my\" $(touch pwned) app.app").string()}}; }},
        {"address custom path is opened untouched", "claude",
         [](const fs::path&) -> std::optional<std::string> { return std::string("claude://open?x=1 2"); },
         handler_for("claude"),
         [](const fs::path&) { return std::string("已通过系统协议成功唤起客户端: claude://open?x=1 2"); },
         [](const fs::path&) { return Calls{{"claude://open?x=1 2"}}; }},
        {"address that would read as an option is refused", "claude",
         [](const fs::path&) -> std::optional<std::string> { return std::string("--help://x"); }, nothing,
         [](const fs::path&) {
             // The text has the form of an address, but a leading dash would make the opener read
             // it as an option, so it is refused before the opener starts.
             return std::string("通过系统协议唤起失败: 以 \"-\" 开头的目标会被当作命令选项，已拒绝: --help://x");
         },
         [](const fs::path&) { return Calls{}; }},
    };
    for (const auto& c : cases) {
        ProcessFixture fixture;
        // A process of the client, which the launch stops first, whatever its outcome.
        StandIns client(fixture, {{"/opt/apps/" + c.client_id + "/" + c.client_id}});
        const fs::path& home = fixture.home();
        // Has to come before the invoke, which looks for the applications and scheme handlers that
        // this step puts into the home.
        c.prepare(home);
        nlohmann::json args{{"clientId", c.client_id}};
        // An absent value leaves the key out altogether, while a blank string is still sent, so
        // the two inputs stay separate cases.
        if (auto custom = c.custom_path(home)) args["customPath"] = *custom;
        auto result = fixture.invoke("launch_client_app", args_of(args));
        const Calls expected_opener = c.expected_opener(home);
        // Failures here use EXPECT, so the checks on the opener, the stopped client and the home
        // still run for them.
        if (expected_opener.empty()) {
            EXPECT_EQ(result.exit_status, 1) << c.name << ": " << result.out;
            EXPECT_EQ(result.err, c.expected_message(home) + "\n") << c.name;
        } else {
            ASSERT_EQ(result.exit_status, 0) << c.name << ": " << result.err;
            EXPECT_EQ(reply_text(result.out), c.expected_message(home)) << c.name;
        }
        // The opener may record its call only after the invoke has returned, so the expected
        // number of calls is waited for. Comparing the whole list also catches a wrong or split
        // argument.
        EXPECT_EQ(wait_for_calls(fixture.tools(), "xdg-open", expected_opener.size()), expected_opener) << c.name;
        EXPECT_TRUE(client.processes[0]->ended_by_signal(10s)) << c.name;
        EXPECT_FALSE(fs::exists(home / "pwned")) << c.name;
    }
}

TEST(LaunchClientApp, AbsentNullAndBlankCustomPathsAnswerTheSame) {
    std::vector<std::string> replies;
    for (const char* args : {R"({"clientId":"claude"})", R"({"clientId":"claude","customPath":null})",
                             R"({"clientId":"claude","customPath":"   "})"}) {
        // Each turn has its own home, so the replies differ in their paths; each is compared with
        // the path of its own turn and not with the other replies.
        ProcessFixture fixture;
        fs::create_directories(fixture.home() / "Applications" / "Claude.app");
        auto result = fixture.invoke("launch_client_app", args);
        ASSERT_EQ(result.exit_status, 0) << args << ": " << result.err;
        replies.push_back(reply_text(result.out));
        std::string expected = (fixture.home() / "Applications" / "Claude.app").string();
        EXPECT_EQ(replies.back(), "已成功启动 macOS 应用: " + expected);
    }
}

TEST(LaunchClientApp, DesktopLauncherIsStartedThroughGio) {
    ProcessFixture fixture;
    // The space in the file name shows that the launcher path reaches gio as one argument.
    const fs::path launcher = fixture.home() / ".local/share/applications/hermes agent.desktop";
    write_file(launcher, "[Desktop Entry]\nType=Application\nName=Hermes\nExec=hermes\n");
    auto result = fixture.invoke("launch_client_app",
                                 args_of({{"clientId", "hermes"}, {"customPath", launcher.string()}}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(reply_text(result.out), "已成功启动 macOS 应用: " + launcher.string());
    EXPECT_EQ(wait_for_calls(fixture.tools(), "gio", 1), (Calls{{"launch", launcher.string()}}));
    // Checked after the gio call has been seen, so the launch is known to have taken the other way
    // and is not merely late.
    EXPECT_TRUE(fixture.tools().calls("xdg-open").empty());
}

// No custom path is given in either launch, so both targets must be found by searching the home.
TEST(LaunchClientApp, FoundLauncherGoesThroughGioAndFoundAppImageStartsDirectly) {
    ProcessFixture fixture;
    const fs::path launcher = fixture.home() / ".local/share/applications/com.openai.Codex.desktop";
    write_file(launcher, "[Desktop Entry]\nType=Application\nName=Codex\nExec=/opt/Codex/codex %U\n");
    // The name carries a version and an architecture, so a search for one fixed file name would
    // miss it.
    const fs::path image = fixture.home() / "Applications" / "Claude_Desktop-1.2.3-x86_64.AppImage";
    const fs::path report = fixture.home() / "started.txt";
    // The script writes its folder to a ".part" file and then renames it. The report therefore
    // appears complete, and the waiting loop below cannot read a half-written one.
    write_file(image, "#!/bin/sh\npwd > '" + report.string() + ".part'\nmv '" + report.string() + ".part' '" +
                          report.string() + "'\n");
    // Without the execute permission the direct start would fail.
    fs::permissions(image, fs::perms::owner_all);

    auto result = fixture.invoke("launch_client_app", args_of({{"clientId", "codex"}}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(reply_text(result.out), "已成功启动 macOS 应用: " + launcher.string());
    EXPECT_EQ(wait_for_calls(fixture.tools(), "gio", 1), (Calls{{"launch", launcher.string()}}));

    result = fixture.invoke("launch_client_app", args_of({{"clientId", "claude"}}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(reply_text(result.out), "已成功启动客户端: " + image.string());
    // Looks every 25 ms, at most 200 times, so it gives up after about five seconds. The started
    // program runs on its own, and the reply does not wait for it to finish.
    for (int attempt = 0; attempt < 200 && !fs::exists(report); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(fs::exists(report));
    // The program must start in the folder that holds the image, not in the folder of the invoke.
    EXPECT_EQ(testing_support::read_file(report), image.parent_path().string() + "\n");
    // Still the single call from the codex launch above: the AppImage did not go through gio.
    EXPECT_EQ(fixture.tools().calls("gio").size(), 1u);
    EXPECT_TRUE(fixture.tools().calls("xdg-open").empty());
}

TEST(LaunchClientApp, PlainExecutableStartsInItsOwnFolderWithoutArguments) {
    ProcessFixture fixture;
    // The folder name has a space and a $(x) that a shell would expand, so a wrong way of starting
    // fails here.
    const fs::path folder = fixture.home() / "my apps" / "Hermes $(x)";
    const fs::path executable = folder / "run hermes";
    const fs::path report = fixture.home() / "started.txt";
    // The braces send both lines to one file: the working folder, then "$#", the number of
    // arguments. As above, the rename makes the report appear only when complete.
    write_file(executable, "#!/bin/sh\n{ pwd; echo \"$#\"; } > '" + report.string() + ".part'\nmv '" +
                               report.string() + ".part' '" + report.string() + "'\n");
    fs::permissions(executable, fs::perms::owner_all);

    auto result = fixture.invoke("launch_client_app",
                                 args_of({{"clientId", "hermes"}, {"customPath", executable.string()}}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(reply_text(result.out), "已成功启动客户端: " + executable.string());
    // The same limit of about five seconds as for the AppImage.
    for (int attempt = 0; attempt < 200 && !fs::exists(report); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(fs::exists(report));
    // The final "0" shows that the program was given no arguments.
    EXPECT_EQ(testing_support::read_file(report), folder.string() + "\n0\n");
    EXPECT_TRUE(fixture.tools().calls("xdg-open").empty());
}

TEST(LaunchClientApp, FileThatCannotBeExecutedFailsWithTheSystemsReason) {
    ProcessFixture fixture;
    const fs::path file = fixture.home() / "Claude";
    write_file(file, "not a program");
    // With no execute bit for anyone, the system refuses to run the file even for root, so the
    // result does not depend on who runs the tests.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    auto result = fixture.invoke("launch_client_app", args_of({{"clientId", "claude"}, {"customPath", file.string()}}));
    // The reply comes only once the start is known to have worked or failed, so a refused start is
    // reported as an error and not as a launched client.
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "启动客户端失败 (" + file.string() + "): Permission denied\n");
}

TEST(OpenExternalUrl, HandsAWebAddressToTheOpenerAsOneArgument) {
    // One address has a space, quotes and a command substitution, one has its scheme in capitals,
    // and one is a mail address with an apostrophe. The scheme is accepted in any letter case, and
    // the address is handed on as written, not put into lower case.
    for (std::string url : {"https://example.com/a b?q=\"x\"&y=$(id)", "HTTP://Example.com", "mailto:it's@example.com"}) {
        ProcessFixture fixture;
        auto result = fixture.invoke("open_external_url", args_of({{"url", url}}));
        ASSERT_EQ(result.exit_status, 0) << url << ": " << result.err;
        // Opening a link has no result of its own, so success prints the JSON value null.
        EXPECT_EQ(result.out, "null\n");
        EXPECT_EQ(wait_for_calls(fixture.tools(), "xdg-open", 1), (Calls{{url}})) << url;
        EXPECT_FALSE(fs::exists(fixture.home() / "pwned"));
    }
}

// A service reply must not be able to open a local file or start a program through the
// page's links: everything but http, https and mailto is refused before the opener runs.
TEST(OpenExternalUrl, AnythingButAWebOrMailAddressIsRefused) {
    // Besides other schemes and bare paths, the list holds near misses: an allowed scheme with
    // nothing after it, a leading space, and a line feed that hides a second address. The refusal
    // of "FILE:" shows that capitals do not get round the check.
    const std::vector<std::string> refused{
        "file:///etc/passwd", "FILE:///usr/bin/xterm", "javascript:alert(1)", "codex://", "vscode://file/x",
        "/usr/bin/xterm",     "~/Downloads/a.sh",      "",                    "http://", "mailto:",
        " https://x.org",     "https://x.org/\nfile:///etc", "--help",      "ftp://example.com/a"};
    for (const auto& url : refused) {
        // Called in process and without a fake opener, since a refusal must come before anything
        // is started. The message repeats the refused address in full.
        auto opened = clients::process_manager::open_external_url(url);
        ASSERT_FALSE(opened) << url;
        EXPECT_EQ(opened.error(), "无法打开浏览器: 只能打开 http、https 和 mailto 地址，已拒绝: " + url);
    }
    ProcessFixture fixture;
    auto result = fixture.invoke("open_external_url", R"({"url":"file:///etc/passwd"})");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "无法打开浏览器: 只能打开 http、https 和 mailto 地址，已拒绝: file:///etc/passwd\n");
    // A call that should not happen cannot be waited for, so the opener first gets time in which a
    // late call would show.
    EXPECT_TRUE(calls_after_settling(fixture.tools(), "xdg-open").empty());
}

TEST(OpenExternalUrl, MissingOpenerIsReportedWithTheSystemsReason) {
    TempDir empty_path;
    ScopedEnv path("PATH", empty_path.path().string());
    // The address is valid, so it passes the check and the failure comes from starting the opener,
    // which the empty PATH does not hold.
    auto opened = clients::process_manager::open_external_url("https://example.com");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "无法打开浏览器: No such file or directory");
}

TEST(FindFallbackClientPath, TakesTheFirstExistingPlaceAndSkipsHelperPaths) {
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    // Nothing has been created in the new home yet, so the search has to end without a result.
    EXPECT_EQ(clients::process_manager::find_fallback_client_path("claude"), std::nullopt);
    fs::create_directories(home.path() / "Applications" / "Claude.app");
    EXPECT_EQ(clients::process_manager::find_fallback_client_path("claude"),
              home.path() / "Applications" / "Claude.app");
    fs::create_directories(home.path() / "Applications" / "OpenClaw.app");
    // The folder exists, but this id has no places to search. It can be stopped by its patterns,
    // yet it is not a client that can be launched.
    EXPECT_EQ(clients::process_manager::find_fallback_client_path("openclaw"), std::nullopt);

    // A home inside a "bin" folder makes every home place a helper path.
    TempDir other;
    const fs::path bin_home = other.path() / "bin" / "me";
    fs::create_directories(bin_home / "Applications" / "Hermes.app");
    // Replaces HOME a second time while home_env is still in force. Being declared later, it is
    // destroyed first, so the two changes are undone in reverse order.
    ScopedEnv bin_home_env("HOME", bin_home.string());
    // Hermes.app lies where Claude.app was found above, below the home's Applications folder, so
    // only the "bin" in its path can rule it out.
    EXPECT_EQ(clients::process_manager::find_fallback_client_path("hermes"), std::nullopt);
}

}  // namespace
