// Detection through the real executable: `zarvo-ai invoke detect_installed_clients` with
// a throw-away HOME, a process table of the test's own (or, where the machine allows it, a
// process namespace whose /proc holds only the processes the test starts) and recording
// fakes of `ps`/`pgrep` first on PATH, which a pass must never need.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::OutsideFixture;
using testing_support::write_file;

class DetectionOutside : public ::testing::Test {
protected:
    OutsideFixture fx;

    void SetUp() override {
        fx.tools().add("ps", "COMM\n/sbin/init\n");
        fx.tools().add("pgrep", "4242\n", 0);  // would say yes to every probe, were it asked
        fx.env["LOCALAPPDATA"] = (fx.home() / "AppData" / "Local").string();
        fx.env["ProgramFiles"] = (fx.home() / "ProgramFiles").string();
    }

    // The pass reads the fixture's own process table, so programs of other tests running
    // meanwhile cannot show up.
    testing_support::ProcessResult detect_raw(const std::optional<std::string>& args = std::nullopt) {
        return fx.invoke("detect_installed_clients", args);
    }

    json detect(const std::optional<std::string>& args = std::nullopt) {
        auto result = detect_raw(args);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        return json::parse(result.out);
    }

    static json record(const json& list, const std::string& id) {
        for (const auto& r : list) {
            if (r["id"] == id) return r;
        }
        ADD_FAILURE() << "no record for " << id;
        return json();
    }

    std::string home(const std::string& relative) const { return (fx.home() / relative).string(); }

    void register_codex_handler() { testing_support::register_scheme_handler(fx.home(), "codex"); }

    void inject(const std::string& client_id) {
        auto result = fx.invoke("inject_client_configuration",
                                json{{"clientId", client_id}, {"gatewayUrl", "http://127.0.0.1:9/v1"},
                                     {"apiKey", "sk-zv-0123456789abcdef"}}.dump());
        ASSERT_EQ(result.exit_status, 0) << client_id << ": " << result.err;
    }

    struct Started {
        std::string path;
        std::string appimage = {};  // the APPIMAGE variable of that process, when not empty
    };

    // Starts a copy of `sleep` under each path (in a process namespace of its own, so these
    // are the only processes the program sees), waits until each runs, then invokes.
    std::optional<testing_support::ProcessResult> run_processes(const std::vector<Started>& processes,
                                                                const std::string& command,
                                                                const std::string& args = "{}") {
        std::string script =
            "start() { APPIMAGE=\"$2\" \"$1\" 300 & n=0; "
            "while [ \"$(readlink /proc/$!/exe)\" != \"$1\" ] && [ $n -lt 500 ]; do sleep 0.01; n=$((n+1)); done; }\n"
            "unset APPIMAGE\n";
        for (const auto& process : processes) {
            fs::create_directories(fs::path(process.path).parent_path());
            fs::copy_file("/bin/sleep", process.path, fs::copy_options::overwrite_existing);
            script += "start " + testing_support::shell_quote(process.path) + " " +
                      testing_support::shell_quote(process.appimage) + "\n";
        }
        script += "exec \"$ZARVO\" invoke " + command + " " + testing_support::shell_quote(args) + "\n";
        auto result = fx.run_isolated(script);
        if (result) {
            EXPECT_EQ(result->exit_status, 0) << result->err;
        }
        return result;
    }
    std::optional<testing_support::ProcessResult> run_processes(const std::vector<std::string>& paths,
                                                                const std::string& command) {
        std::vector<Started> processes;
        for (const auto& path : paths) processes.push_back({path});
        return run_processes(processes, command);
    }

    std::string local(const std::string& relative) const {
        return (fx.home() / "AppData" / "Local" / relative).string();
    }
};

TEST_F(DetectionOutside, NothingInstalledGivesFiveCompleteRecordsInOrder) {
    auto result = detect_raw();
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string expected_codex =
        "{\"id\":\"codex\",\"name\":\"OpenAI Codex 官方桌面端\",\"installed\":false,\"install_path\":null,"
        "\"version\":null,\"is_running\":false,\"config_path\":\"" +
        home(".codex/config.toml") + "\",\"download_url\":\"https://openai.com/codex/\",\"source\":null}";
    EXPECT_EQ(result.out.substr(1, expected_codex.size()), expected_codex);

    json list = json::parse(result.out);
    ASSERT_EQ(list.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> ids_and_configs = {
        {"codex", ".codex/config.toml"},
        {"claude", "Library/Application Support/Claude/claude_desktop_config.json"},
        {"opencode", ".opencode/config.json"},
        {"hermes", ".hermes/config.yaml"},
        {"clawbot", ".openclaw/openclaw.json"},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]["id"], ids_and_configs[i].first);
        EXPECT_EQ(list[i]["config_path"], home(ids_and_configs[i].second));
        EXPECT_EQ(list[i]["installed"], false);
        EXPECT_TRUE(list[i]["source"].is_null());
    }
    // The executable paths of the running processes come from /proc, not from `ps`.
    EXPECT_TRUE(fx.tools().calls("ps").empty());
}

TEST_F(DetectionOutside, ConfigurationFileAloneDecidesPerClient) {
    register_codex_handler();
    write_file(home(".codex/config.toml"), "");
    write_file(home("Library/Application Support/Claude/claude_desktop_config.json"), "{}");
    write_file(home(".opencode/config.json"), "{}");
    write_file(home(".hermes/config.yaml"), "");
    write_file(home(".openclaw/openclaw.json"), "{}");
    json list = detect();

    struct Expected {
        std::string id;
        bool installed;
        json install_path, version, source;
    };
    const std::vector<Expected> expected = {
        {"codex", true, "codex://", "协议关联", "protocol_fallback"},
        {"claude", true, nullptr, "v0.8.1", "standard_path"},
        {"opencode", true, nullptr, "v1.2.0", "standard_path"},
        {"hermes", false, nullptr, nullptr, nullptr},  // Hermes never falls back on its file
        {"clawbot", true, nullptr, "v2026.1.24", "standard_path"},
    };
    for (const auto& e : expected) {
        json r = record(list, e.id);
        EXPECT_EQ(r["installed"], e.installed) << e.id;
        EXPECT_EQ(r["install_path"], e.install_path) << e.id;
        EXPECT_EQ(r["version"], e.version) << e.id;
        EXPECT_EQ(r["source"], e.source) << e.id;
    }
}

TEST_F(DetectionOutside, AddressRouteNeedsAHandlerAndOurOwnFilesAreNoEvidence) {
    struct Case {
        const char* what;
        bool users_files_first;  // the user's own configuration files exist before our injection
        bool codex_handler;
        bool codex_installed, opencode_installed, clawbot_installed;
    };
    const std::vector<Case> cases = {
        {"fresh home, only our files", false, true, false, false, false},
        {"the user's own files, no codex:// handler", true, false, false, true, true},
        {"the user's own files and a codex:// handler", true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fx.home() / ".codex");
        fs::remove_all(fx.home() / ".opencode");
        fs::remove_all(fx.home() / ".openclaw");
        fs::remove_all(fx.home() / ".config");
        fs::remove_all(fx.home() / ".local/share");
        if (c.users_files_first) {
            write_file(home(".codex/config.toml"), "model = \"mine\"\n");
            write_file(home(".opencode/config.json"), "{\"theme\": \"dark\"}");
            write_file(home(".openclaw/openclaw.json"), "{\"gateway\": {\"mode\": \"local\"}}");
        }
        for (const char* id : {"codex", "opencode", "clawbot"}) inject(id);
        if (c.codex_handler) register_codex_handler();
        json list = detect();
        EXPECT_EQ(record(list, "codex")["installed"], c.codex_installed);
        EXPECT_EQ(record(list, "codex")["source"], c.codex_installed ? json("protocol_fallback") : json(nullptr));
        EXPECT_EQ(record(list, "opencode")["installed"], c.opencode_installed);
        EXPECT_EQ(record(list, "clawbot")["installed"], c.clawbot_installed);
        // Not installed keeps the record's shape: no path, version or source.
        if (!c.opencode_installed) {
            EXPECT_EQ(record(list, "opencode")["version"], nullptr);
            EXPECT_EQ(record(list, "opencode")["install_path"], nullptr);
        }
    }
}

TEST_F(DetectionOutside, StandardCandidatesOfEveryClient) {
    struct Case {
        std::string id, candidate, label;
    };
    const std::vector<Case> cases = {
        {"codex", home("Applications/Codex.app"), "桌面独立版"},
        {"claude", local("Claude/Claude.exe"), "v0.8.1"},
        {"opencode", home("ProgramFiles/OpenCode/OpenCode.exe"), "v1.2.0"},
        {"hermes", home("Applications/Hermes.app"), "v0.9.8"},
        {"clawbot", home(".openclaw/bin/openclaw.exe"), "v2026.1.24"},
    };
    for (const auto& c : cases) write_file(c.candidate, "");
    json list = detect();
    for (const auto& c : cases) {
        json r = record(list, c.id);
        EXPECT_EQ(r["install_path"], c.candidate) << c.id;
        EXPECT_EQ(r["version"], c.label) << c.id;
        EXPECT_EQ(r["source"], "standard_path") << c.id;
        EXPECT_EQ(r["is_running"], false) << c.id;
    }
}

TEST_F(DetectionOutside, EarlierCandidateWinsAndCodexRefusesToolPaths) {
    write_file(local("Programs/Claude/Claude.exe"), "");
    write_file(home("Applications/Claude.app"), "");
    // A Codex candidate inside a "bin" folder stops the candidate walk; the config decides.
    fx.env["LOCALAPPDATA"] = home("bin/local");
    write_file(home("bin/local/Programs/codex/Codex.exe"), "");
    write_file(home("Applications/Codex.app"), "");
    write_file(home(".codex/config.toml"), "");
    register_codex_handler();
    json list = detect();
    EXPECT_EQ(record(list, "codex")["source"], "protocol_fallback");
    EXPECT_EQ(record(list, "claude")["install_path"], home("Applications/Claude.app"));

    fx.env["LOCALAPPDATA"] = (fx.home() / "AppData" / "Local").string();
    write_file(local("Programs/Claude/Claude.exe"), "");
    EXPECT_EQ(record(detect(), "claude")["install_path"], local("Programs/Claude/Claude.exe"));
}

TEST_F(DetectionOutside, RunningProcessRouteTakesExecutablePathsAndSkipsTools) {
    const std::string desktop = home("Apps/OpenAI Codex/Codex");
    const std::string gateway = home("opt/OpenClaw/openclaw-gateway");
    write_file(home("Applications/Codex.app"), "");
    // Command-line tools of the same names run too; on Linux their bare process names
    // ("codex", "claude") once reached the launcher as the desktop client.
    // The executables decide (not the first arguments, which a program may set freely).
    fx.processes().add({"codex", "exec"}, home(".local/bin/codex"));
    const std::vector<int> others = {
        fx.processes().add({"electron-app", "--type=renderer"}, desktop),
        fx.processes().add({"node", "gateway.js"}, gateway),
        fx.processes().add({"claude"}, home(".npm/lib/node_modules/@anthropic-ai/claude-code/claude")),
    };
    json list = detect();
    json codex = record(list, "codex");
    EXPECT_EQ(codex["source"], "running_process");
    EXPECT_EQ(codex["version"], "进程运行中");
    EXPECT_EQ(codex["install_path"], desktop);
    EXPECT_EQ(codex["is_running"], true);
    EXPECT_EQ(record(list, "clawbot")["install_path"], gateway);
    EXPECT_EQ(record(list, "claude")["installed"], false);
    EXPECT_EQ(record(list, "claude")["is_running"], true);  // the command line names it

    // With only the tool running, the desktop client is found where it is installed.
    for (int id : others) fx.processes().remove(id);
    codex = record(detect(), "codex");
    EXPECT_EQ(codex["source"], "standard_path");
    EXPECT_EQ(codex["install_path"], home("Applications/Codex.app"));
    EXPECT_EQ(codex["is_running"], true);
}

std::string entry(const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=Client\nExec=" + exec + "\n" + extra;
}

TEST_F(DetectionOutside, LaunchersAreReportedAsDesktopShortcuts) {
    // The user's data folder lies under a folder named like a client: only an entry's own
    // file name may decide which client it is.
    const fs::path data_home = fx.home() / "hermes-data";
    const fs::path system_a = fx.home() / "xdg-a";
    const fs::path system_b = fx.home() / "xdg-b";
    fx.env["XDG_DATA_HOME"] = data_home.string();
    fx.env["XDG_DATA_DIRS"] = system_a.string() + ":relative/ignored::" + system_b.string();
    const auto apps = [](const fs::path& base, const std::string& name) {
        return (base / "applications" / name).string();
    };

    // Codex: a command-line tool's entry sorts first and does not count; the Flatpak export does.
    write_file(apps(data_home, "codex.desktop"), entry(home(".local/bin/codex") + " %U"));
    write_file(apps(data_home, "com.openai.Codex.desktop"),
               entry("/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=codex com.openai.Codex @@u %U @@"));
    // Claude: the user's hidden copy hides the system entry of that name; the Snap export counts.
    write_file(apps(data_home, "claude.desktop"), entry("/opt/Claude/claude", "Hidden=true\n"));
    write_file(apps(system_a, "claude.desktop"), entry("/opt/Claude/claude"));
    write_file(apps(system_b, "claude-desktop_claude-desktop.desktop"),
               entry("env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/x.desktop "
                     "/snap/bin/claude-desktop %U"));
    // OpenCode: a launcher on the desktop with a quoted program path.
    write_file(home("Desktop/OpenCode.desktop"), entry("\"/opt/Open Code/opencode-desktop\" %U"));
    // Hermes: kept off menus, or not an application at all.
    write_file(apps(system_a, "hermes.desktop"), entry("/opt/Hermes/hermes", "NoDisplay=true\n"));
    write_file(home("Desktop/hermes-docs.desktop"), "[Desktop Entry]\nType=Link\nName=Docs\nURL=https://x\n");
    // ClawBot: an npm tool, and a folder that only looks like an entry.
    write_file(apps(system_b, "openclaw.desktop"), entry("/home/u/.npm/lib/node_modules/openclaw/run"));
    fs::create_directories(apps(system_b, "clawbot.desktop"));

    json list = detect();
    const std::vector<std::pair<std::string, json>> expected = {
        {"codex", apps(data_home, "com.openai.Codex.desktop")},
        {"claude", apps(system_b, "claude-desktop_claude-desktop.desktop")},
        {"opencode", home("Desktop/OpenCode.desktop")},
        {"hermes", nullptr},
        {"clawbot", nullptr},
    };
    for (const auto& [id, path] : expected) {
        json r = record(list, id);
        EXPECT_EQ(r["install_path"], path) << id;
        EXPECT_EQ(r["source"], path.is_null() ? json(nullptr) : json("desktop_shortcut")) << id;
        EXPECT_EQ(r["version"], path.is_null() ? json(nullptr) : json("快捷方式")) << id;
        EXPECT_EQ(r["installed"], !path.is_null()) << id;
    }

    // A launcher comes before a standard place.
    write_file(home("Applications/OpenCode.app"), "");
    EXPECT_EQ(record(detect(), "opencode")["source"], "desktop_shortcut");
    fs::remove(home("Desktop/OpenCode.desktop"));
    EXPECT_EQ(record(detect(), "opencode")["source"], "standard_path");
}

TEST_F(DetectionOutside, LinuxPlacesAndAppImagesWithVersions) {
    struct Case {
        std::string id, path;
    };
    const std::vector<Case> cases = {
        {"codex", home("AppImages/codex-desktop-20260624.22-x86_64.AppImage")},
        {"claude", home("Applications/Claude_Desktop-1.10.0-x86_64.AppImage")},
        {"opencode", home(".local/share/opencode-desktop/opencode-desktop")},
        {"hermes", home(".hermes/hermes-agent/apps/desktop/release/linux-unpacked/hermes")},
        {"clawbot", home("Applications/tools/OpenClaw-2026.1.24.AppImage")},
    };
    for (const auto& c : cases) write_file(c.path, "");
    // An older version, another program and a command-line tool of the same words lose.
    write_file(home("Applications/Claude_Desktop-1.9.0-x86_64.AppImage"), "");
    write_file(home("Applications/claudette-2.0.AppImage"), "");
    write_file(home("Applications/codex-cli-9.9.AppImage"), "");
    write_file(home("Applications/a/b/c/Hermes-9.AppImage"), "");  // three levels is too deep
    json list = detect();
    for (const auto& c : cases) {
        json r = record(list, c.id);
        EXPECT_EQ(r["install_path"], c.path) << c.id;
        EXPECT_EQ(r["source"], "standard_path") << c.id;
    }

    // The macOS and Windows places keep coming first.
    write_file(home("Applications/Claude.app"), "");
    EXPECT_EQ(record(detect(), "claude")["install_path"], home("Applications/Claude.app"));
}

// Each client's probe names against the command lines of one pass; no child process starts.
TEST_F(DetectionOutside, ProbesMatchWholeCommandLinesOfOnePass) {
    struct Case {
        std::vector<std::string> command_line;
        std::string running_client;  // the one client that counts as running; empty: none
    };
    const std::vector<Case> cases = {
        {{"/opt/ChatGPT/ChatGPT", "--type=gpu"}, "codex"},
        {{"/usr/bin/claude-helper"}, "claude"},                        // a tool path still runs
        {{"python3", "-m", "Hermes_Agent.server"}, "hermes"},           // named in an argument
        {{"/home/u/SomeClawTool"}, "clawbot"},                         // "claw.exe" becomes "claw"
        {{"/opt/OPENCODE/desktop"}, "opencode"},                       // any letter case
        {{"/usr/bin/vim", "notes.txt"}, ""},
    };
    for (const auto& c : cases) {
        const int id = fx.processes().add(c.command_line);
        json list = detect();
        for (const auto& r : list) {
            EXPECT_EQ(r["is_running"], r["id"] == c.running_client) << c.command_line[0] << " " << r["id"];
            EXPECT_EQ(r["installed"], false) << "no executable: no running-process route";
        }
        fx.processes().remove(id);
    }
    EXPECT_TRUE(fx.tools().calls("pgrep").empty());
    EXPECT_TRUE(fx.tools().calls("ps").empty());
}

TEST_F(DetectionOutside, CustomPathRules) {
    const std::string spaced = home("My Apps/Claude \"beta\" $(rm -rf ~).app");
    write_file(spaced, "");
    write_file(home("tools/bin/Codex.app"), "");
    write_file(home("OpenCode.app"), "");
    const json custom = {
        {"claude", " " + spaced},                 // exists only without the leading space
        {"opencode", "   "},                      // blank: ignored
        {"hermes", home("nowhere/Hermes.app")},   // missing: ignored
        {"clawbot", home("OpenCode.app")},        // any existing path is accepted
        {"openclaw", home("OpenCode.app")},       // not a catalogue id: ignored
    };
    json list = detect(json({{"customPaths", custom}}).dump());
    EXPECT_EQ(record(list, "claude")["source"], nullptr);
    EXPECT_EQ(record(list, "opencode")["source"], nullptr);
    EXPECT_EQ(record(list, "hermes")["source"], nullptr);
    EXPECT_EQ(record(list, "clawbot")["source"], "custom");
    EXPECT_EQ(record(list, "clawbot")["version"], "已自定义");

    // Quotes and shell syntax are plain data; a path whose own name ends in a space that
    // exists is reported exactly as sent.
    const std::string trailing = home("Claude.app ");
    write_file(trailing, "");
    list = detect(json({{"customPaths", {{"claude", spaced}, {"hermes", trailing}}}}).dump());
    EXPECT_EQ(record(list, "claude")["install_path"], spaced);
    EXPECT_EQ(record(list, "claude")["source"], "custom");
    EXPECT_EQ(record(list, "hermes")["install_path"], trailing);
}

TEST_F(DetectionOutside, CodexCustomPathRules) {
    write_file(home("tools/bin/Codex.app"), "");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"codex://", true},
        {"shell:AppsFolder\\OpenAI.Codex_abc!App", true},
        {home("tools/bin/Codex.app"), false},  // exists, but inside a bin folder
        {home("missing/Codex.app"), false},
        {"codex:// ", false},
        {" ", false},
    };
    for (const auto& [path, accepted] : cases) {
        json codex = record(detect(json({{"customPaths", {{"codex", path}}}}).dump()), "codex");
        EXPECT_EQ(codex["source"] == "custom", accepted) << path;
        if (accepted) {
            EXPECT_EQ(codex["install_path"], path);
        }
    }
}

TEST_F(DetectionOutside, HermesSearchHitsComeFirstLowerCaseAhead) {
    write_file(home("Applications/Hermes.app"), "");
    write_file(local("hermes/a/Hermes.exe"), "");
    EXPECT_EQ(record(detect(), "hermes")["install_path"], local("hermes/a/Hermes.exe"));
    write_file(local("hermes/z/y/hermes.exe"), "");
    EXPECT_EQ(record(detect(), "hermes")["install_path"], local("hermes/z/y/hermes.exe"));
}

TEST_F(DetectionOutside, NonUtf8PathsAreReportedAsData) {
    write_file(local("hermes/caf\xE9/hermes.exe"), "");
    json hermes = record(detect(), "hermes");
    EXPECT_EQ(hermes["install_path"], local("hermes/caf\xEF\xBF\xBD/hermes.exe"));
}

TEST_F(DetectionOutside, ArgumentsAreReadStrictly) {
    struct Case {
        std::string command, args, stderr_part;
    };
    const std::vector<Case> cases = {
        {"detect_installed_clients", "{\"customPaths\": [\"/x\"]}", "customPaths"},
        {"detect_installed_clients", "{\"customPaths\": {\"codex\": 1}}", "customPaths"},
        {"detect_installed_clients", "[]", "object"},
        {"detect_installed_clients", "{\"customPaths\": {}, \"customPaths\": null}", "twice"},
        {"detect_installed_clients", "{not json", "JSON"},
        {"detect_running_client_process", "{}", "clientId"},
        {"detect_running_client_process", "{\"clientId\": 7}", "clientId"},
        {"Detect_Installed_Clients", "{}", "unknown command"},
    };
    for (const auto& c : cases) {
        auto result = fx.invoke(c.command, c.args);
        EXPECT_EQ(result.exit_status, 2) << c.args;
        EXPECT_NE(result.err.find(c.stderr_part), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_TRUE(fx.tools().calls("ps").empty());  // nothing ran
}

TEST_F(DetectionOutside, ArgumentsFromStandardInputAndExtraKeysIgnored) {
    write_file(home("Applications/OpenCode.app"), "");
    auto result = fx.invoke("detect_installed_clients", "-",
                            "{\"customPaths\": null, \"extra\": {\"deep\": [1, 2]}}");
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(record(json::parse(result.out), "opencode")["source"], "standard_path");

    auto running = fx.invoke("detect_running_client_process", "{\"clientId\": \"hermes\", \"x\": 1}");
    EXPECT_EQ(running.exit_status, 0);
    EXPECT_EQ(running.out, "null\n");
}

TEST_F(DetectionOutside, RunningBundleThroughTheCli) {
    // The bundle is read from the user's own processes, never from `ps`, which lists every
    // account's command lines.
    fx.tools().add("ps", home("Other/Claude.app/Contents/MacOS/Claude") + " --flag\n");
    auto result = run_processes({{home("Apps/Claude.app/Contents/MacOS/Claude")}}, "detect_running_client_process",
                                "{\"clientId\": \"claude\"}");
    if (!result) GTEST_SKIP() << "no process namespace here";
    ASSERT_EQ(result->exit_status, 0) << result->err;
    EXPECT_EQ(json::parse(result->out), home("Apps/Claude.app"));
    EXPECT_TRUE(fx.tools().calls("ps").empty());
}

TEST_F(DetectionOutside, CaptureAnswersTheRunningApplicationFile) {
    write_file(home("Applications/Hermes-0.9.8-x86_64.AppImage"), "");
    struct Case {
        std::string what, client;
        std::vector<Started> processes;
        json expected;
    };
    const std::vector<Case> cases = {
        {"an executable in a folder named like the client", "opencode",
         {{home("Apps/OpenCode/opencode-desktop")}}, home("Apps/OpenCode/opencode-desktop")},
        {"a process run from an AppImage", "hermes",
         {{home("mnt/.mount_HermesX/hermes"), home("Applications/Hermes-0.9.8-x86_64.AppImage")}},
         home("Applications/Hermes-0.9.8-x86_64.AppImage")},
        {"the ClawBot id takes OpenClaw", "clawbot", {{home("opt/OpenClaw/openclaw")}}, home("opt/OpenClaw/openclaw")},
        {"a command-line tool is not the client", "codex", {{home(".local/bin/codex")}}, nullptr},
        {"another client is not this one", "claude", {{home("Apps/OpenCode/opencode-desktop")}}, nullptr},
    };
    for (const auto& c : cases) {
        auto result = run_processes(c.processes, "detect_running_client_process",
                                    json({{"clientId", c.client}}).dump());
        if (!result) GTEST_SKIP() << "no process namespace here";
        EXPECT_EQ(json::parse(result->out), c.expected) << c.what;
    }
}

TEST_F(DetectionOutside, NoToolIsNeeded) {
    write_file(home("Applications/Codex.app"), "");
    fx.processes().add({"/opt/Codex/codex"});
    auto result = testing_support::run_program(
        {testing_support::zarvo_executable(), "invoke", "detect_installed_clients"},
        {{"HOME", fx.home().string()},
         {"PATH", fx.home().string()},
         {testing_support::kProcessTableVariable, fx.processes().root().string()}});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    json codex = record(json::parse(result.out), "codex");
    EXPECT_EQ(codex["source"], "standard_path");
    EXPECT_EQ(codex["is_running"], true);
}

TEST_F(DetectionOutside, EmptyFolderVariablesNeverMakeCandidatesRelative) {
    // A working folder that holds what relative candidates would name.
    const fs::path work = fx.home() / "work";
    write_file(work / "Programs" / "Claude" / "Claude.exe", "");
    write_file(work / "OpenCode" / "OpenCode.exe", "");
    fx.env["LOCALAPPDATA"] = "";
    fx.env["ProgramFiles"] = "";
    std::map<std::string, std::optional<std::string>> env = fx.env;
    env["HOME"] = fx.home().string();
    env["PATH"] = fx.tools().path_variable();
    auto result = testing_support::run_program(
        {"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" invoke detect_installed_clients", "sh", work.string(),
         testing_support::zarvo_executable()},
        env);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    json list = json::parse(result.out);
    EXPECT_EQ(record(list, "claude")["installed"], false) << record(list, "claude");
    EXPECT_EQ(record(list, "opencode")["installed"], false) << record(list, "opencode");
}

// The real /proc: the invoke's command line and its calling shell's both name a client,
// and neither the probe nor the stop may take them for the client. In a process namespace
// of its own the shell and the program are the only processes, so nothing else on the
// machine can answer.
TEST(DetectionProbe, TheCallersOwnCommandLinesAreNoClient) {
    OutsideFixture fx;
    const std::string args = json({{"customPaths", {{"hermes", "/nowhere/Hermes/hermes"}}}}).dump();
    // The shell waits for the program (no exec), so it stays its named ancestor.
    auto result = fx.run_isolated("\"$ZARVO\" invoke detect_installed_clients " + testing_support::shell_quote(args) +
                                  " && \"$ZARVO\" invoke kill_client_process '{\"clientId\":\"hermes\"}'"
                                  " && echo 'the Hermes shell lived on'");
    if (!result) GTEST_SKIP() << "no process namespace here";
    ASSERT_EQ(result->exit_status, 0) << result->err;
    const auto end = result->out.find('\n');
    ASSERT_NE(end, std::string::npos) << result->out;
    for (const auto& r : json::parse(result->out.substr(0, end))) EXPECT_EQ(r["is_running"], false) << r["id"];
    EXPECT_EQ(result->out.substr(end + 1), "true\nthe Hermes shell lived on\n");
}

// The real /proc in a namespace: a process of the client is found running and the stop
// ends it.
TEST(DetectionProbe, ARunningClientIsSeenAndStoppedThroughTheRealTable) {
    OutsideFixture fx;
    const fs::path hermes = fx.home() / "opt" / "Hermes" / "hermes";
    fs::create_directories(hermes.parent_path());
    fs::copy_file("/bin/sleep", hermes);
    auto result = fx.run_isolated(testing_support::shell_quote(hermes.string()) +
                                  " 300 & pid=$!\n"
                                  "while [ \"$(readlink /proc/$pid/exe)\" != " + testing_support::shell_quote(hermes.string()) +
                                  " ]; do sleep 0.01; done\n"
                                  "\"$ZARVO\" invoke detect_installed_clients\n"
                                  "\"$ZARVO\" invoke kill_client_process '{\"clientId\":\"hermes\"}'\n"
                                  "state=$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null)\n"
                                  // Reaped by the shell already, or a zombie waiting for it.
                                  "if [ -z \"$state\" ] || [ \"$state\" = Z ]; then echo ended; else echo \"$state\"; fi\n"
                                  "kill -9 $pid 2>/dev/null; exit 0\n");
    if (!result) GTEST_SKIP() << "no process namespace here";
    ASSERT_EQ(result->exit_status, 0) << result->err;
    std::istringstream lines(result->out);
    std::string detected, stopped, state;
    std::getline(lines, detected);
    std::getline(lines, stopped);
    std::getline(lines, state);
    for (const auto& r : json::parse(detected)) EXPECT_EQ(r["is_running"], r["id"] == "hermes") << r["id"];
    EXPECT_EQ(stopped, "true");
    EXPECT_EQ(state, "ended");
}

}  // namespace
