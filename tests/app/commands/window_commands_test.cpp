// The rows of the command table that need the desktop shell. The window rows each reach
// their window request and pass the shell's failure on; the tray and notification rows hand
// the page's texts (and the quota's class) to the shell as they are. Without the shell (the
// headless CLI) they all reject, except exit_app, which ends the process with status 0 in
// both worlds, taking down what the shell would leave behind.
#include <gtest/gtest.h>

#include <fstream>

#include "app/commands/command_table.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::run_program;
using testing_support::zarvo_executable;

class RecordingWindow : public app::WindowControl {
public:
    std::vector<std::string> calls;
    std::optional<std::string> failure;
    std::string exit_marker;  // a file written by request_exit (seen across a death test)

    std::expected<void, std::string> record(const std::string& name) {
        calls.push_back(name);
        if (failure) return std::unexpected(*failure);
        return {};
    }
    std::expected<void, std::string> minimize() override { return record("minimize"); }
    std::expected<void, std::string> toggle_maximize() override { return record("toggle_maximize"); }
    std::expected<void, std::string> hide() override { return record("hide"); }
    std::expected<void, std::string> start_drag() override { return record("start_drag"); }
    void request_exit() override {
        if (!exit_marker.empty()) std::ofstream(exit_marker) << "exit requested";
    }
};

class RecordingPresence : public app::DesktopPresence {
public:
    std::vector<std::string> calls;
    std::optional<std::string> failure;
    std::string withdraw_marker;  // a file written by withdraw (seen across a death test)

    std::expected<void, std::string> set_tray_status(const std::optional<std::string>& tooltip,
                                                     const std::optional<std::string>& menu_line,
                                                     const app::status::QuotaStatus& quota) override {
        calls.push_back("tray " + tooltip.value_or("<absent>") + " | " + menu_line.value_or("<absent>") + " | " +
                        std::string(app::status::class_name(quota.quota_class)) + " " +
                        std::to_string(quota.percentage) + " " + quota.text);
        if (failure) return std::unexpected(*failure);
        return {};
    }
    void withdraw() override {
        if (!withdraw_marker.empty()) std::ofstream(withdraw_marker) << "withdrawn";
    }
    std::expected<void, std::string> show_notification(const std::string& id, const std::string& title,
                                                       const std::string& body) override {
        calls.push_back("notify " + id + " | " + title + " | " + body);
        if (failure) return std::unexpected(*failure);
        return {};
    }
};

const std::vector<std::pair<std::string, std::string>> kWindowRows{
    {"minimize_window", "minimize"},
    {"toggle_maximize_window", "toggle_maximize"},
    {"close_window", "hide"},
    {"start_drag_window", "start_drag"},
};

TEST(WindowCommands, EachRowReachesItsWindowRequest) {
    for (const auto& [command, request] : kWindowRows) {
        RecordingWindow window;
        app::CommandContext context{&window};
        auto outcome = app::dispatch(command, nlohmann::json::object(), context);
        ASSERT_EQ(outcome.kind, app::CallOutcome::Kind::Replied) << command << ": " << outcome.message;
        EXPECT_EQ(outcome.reply, nullptr);
        EXPECT_EQ(window.calls, std::vector<std::string>{request});
    }
}

TEST(WindowCommands, PassTheShellsFailureOn) {
    for (const auto& [command, request] : kWindowRows) {
        RecordingWindow window;
        window.failure = "the window cannot be reached: the application is shutting down";
        app::CommandContext context{&window};
        auto outcome = app::dispatch(command, nlohmann::json::object(), context);
        EXPECT_EQ(outcome.kind, app::CallOutcome::Kind::Rejected) << command;
        EXPECT_EQ(outcome.message, *window.failure);
    }
}

TEST(WindowCommands, TakeNoArgumentsAndIgnoreExtraKeys) {
    RecordingWindow window;
    app::CommandContext context{&window};
    auto outcome = app::dispatch("close_window", {{"label", "other"}, {"x", 1}}, context);
    EXPECT_EQ(outcome.kind, app::CallOutcome::Kind::Replied);
    EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
}

TEST(WindowCommands, FollowTheVocabularyOrderAtTheEndOfTheTable) {
    const auto& table = app::command_table();
    ASSERT_GE(table.size(), 5u);
    std::vector<std::string> last;
    for (size_t i = table.size() - 5; i < table.size(); ++i) last.emplace_back(table[i].name);
    EXPECT_EQ(last, (std::vector<std::string>{"minimize_window", "toggle_maximize_window", "close_window",
                                              "start_drag_window", "exit_app"}));
    for (size_t i = table.size() - 5; i < table.size(); ++i) {
        EXPECT_EQ(table[i].runs_on, app::RunsOn::UiThread);
        EXPECT_TRUE(table[i].args.empty());
    }
}

// Only what acts on the window, the tray, notifications or shows a dialog holds the UI
// thread; everything else (detection, stops, file writes, installers) runs on the pool.
TEST(CommandThreads, OnlyWindowTrayNotificationAndDialogRowsRunOnTheUiThread) {
    const std::vector<std::string_view> ui_rows = {"pick_client_executable", "set_tray_status", "show_notification",
                                                   "minimize_window",        "toggle_maximize_window",
                                                   "close_window",           "start_drag_window", "exit_app"};
    std::vector<std::string_view> found;
    for (const auto& row : app::command_table()) {
        if (row.runs_on == app::RunsOn::UiThread) found.push_back(row.name);
    }
    EXPECT_EQ(found, ui_rows);
    for (const char* name : {"detect_installed_clients", "kill_client_process", "launch_client_app",
                             "inject_client_configuration", "restore_config_snapshot"}) {
        ASSERT_NE(app::find_command(name), nullptr) << name;
        EXPECT_EQ(app::find_command(name)->runs_on, app::RunsOn::TaskPool) << name;
    }
}

TEST(PresenceCommands, HandTheTextsToTheShellAsTheyAre) {
    struct Case {
        const char* command;
        nlohmann::json args;
        std::string call;
    };
    const std::vector<Case> cases{
        {"set_tray_status",
         {{"tooltip", "Zarvo AI · <b>Pro</b>"},
          {"menuLine", "Pro_Plan · 42%"},
          {"quota", {{"class", "ok"}, {"percentage", 42}, {"text", "Pro_Plan · 5h 42%"}}}},
         "tray Zarvo AI · <b>Pro</b> | Pro_Plan · 42% | ok 42 Pro_Plan · 5h 42%"},
        {"set_tray_status", {{"quota", {{"class", "critical"}, {"percentage", 0}, {"text", ""}}}},
         "tray <absent> | <absent> | critical 0 "},
        {"set_tray_status", {{"tooltip", nullptr}, {"quota", nullptr}}, "tray <absent> | <absent> | signed-out 0 "},
        {"set_tray_status", nlohmann::json::object(), "tray <absent> | <absent> | signed-out 0 "},
        {"show_notification", {{"id", "quota-1"}, {"title", "T"}, {"body", "a & <b>"}, {"extra", 1}},
         "notify quota-1 | T | a & <b>"},
    };
    for (const auto& c : cases) {
        RecordingPresence presence;
        app::CommandContext context{nullptr, &presence};
        auto outcome = app::dispatch(c.command, c.args, context);
        ASSERT_EQ(outcome.kind, app::CallOutcome::Kind::Replied) << c.args.dump() << ": " << outcome.message;
        EXPECT_EQ(outcome.reply, nullptr);
        EXPECT_EQ(presence.calls, std::vector<std::string>{c.call});
    }
}

TEST(PresenceCommands, RefuseUnreadableArgumentsAndPassTheShellsFailureOn) {
    for (const auto& args : {nlohmann::json{{"id", "a"}, {"body", "b"}}, nlohmann::json{{"id", "a"}, {"title", 1}, {"body", "b"}}}) {
        RecordingPresence presence;
        app::CommandContext context{nullptr, &presence};
        EXPECT_EQ(app::dispatch("show_notification", args, context).kind, app::CallOutcome::Kind::BadArguments) << args;
        EXPECT_TRUE(presence.calls.empty());
    }
    struct Refused {
        nlohmann::json quota;
        std::string message;
    };
    const std::vector<Refused> refused{
        {"low", "expected an object, found string"},
        {{{"class", "warning"}, {"percentage", 10}, {"text", "x"}}, "unknown class \"warning\""},
        {{{"percentage", 10}, {"text", "x"}}, "missing text field `class`"},
        {{{"class", "low"}, {"percentage", 10.5}, {"text", "x"}}, "missing whole-number field `percentage`"},
        {{{"class", "low"}, {"percentage", 101}, {"text", "x"}}, "`percentage` must be 0 to 100"},
        {{{"class", "ok"}, {"percentage", -1}, {"text", "x"}}, "`percentage` must be 0 to 100"},
        {{{"class", "ok"}, {"percentage", 50}}, "missing text field `text`"},
    };
    for (const auto& [quota, message] : refused) {
        RecordingPresence presence;
        app::CommandContext context{nullptr, &presence};
        auto outcome = app::dispatch("set_tray_status", {{"tooltip", "t"}, {"quota", quota}}, context);
        EXPECT_EQ(outcome.kind, app::CallOutcome::Kind::BadArguments) << quota;
        EXPECT_EQ(outcome.message, "invalid args `quota` for command `set_tray_status`: " + message);
        EXPECT_TRUE(presence.calls.empty());
    }
    RecordingPresence presence;
    presence.failure = "no desktop notification service answers: gone";
    app::CommandContext context{nullptr, &presence};
    auto outcome = app::dispatch("show_notification", {{"id", "a"}, {"title", "T"}, {"body", "B"}}, context);
    EXPECT_EQ(outcome.kind, app::CallOutcome::Kind::Rejected);
    EXPECT_EQ(outcome.message, *presence.failure);
}

TEST(WindowCommandsDeathTest, ExitAppAsksTheLoopToQuitAndWithdrawsThenEndsWithStatusZero) {
    testing_support::TempDir dir;
    const auto marker = (dir.path() / "exit").string();
    const auto withdrawn = (dir.path() / "withdrawn").string();
    EXPECT_EXIT(
        {
            RecordingWindow window;
            window.exit_marker = marker;
            RecordingPresence presence;
            presence.withdraw_marker = withdrawn;
            app::CommandContext context{&window};
            context.presence = &presence;
            (void)app::dispatch("exit_app", nlohmann::json::object(), context);
            std::abort();  // not reached: exit_app never returns
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testing_support::read_file(marker), "exit requested");
    EXPECT_EQ(testing_support::read_file(withdrawn), "withdrawn");
}

TEST(HeadlessCli, WindowCommandsRejectWithAClearMessage) {
    for (const auto& [command, request] : kWindowRows) {
        auto result = run_program({zarvo_executable(), "invoke", command});
        EXPECT_EQ(result.exit_status, 1) << command;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "this command controls the desktop window; the headless command line has no window\n");
    }
}

TEST(HeadlessCli, TrayAndNotificationCommandsRejectWithAClearMessage) {
    for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
             {"set_tray_status", R"({"tooltip":"x"})"}, {"show_notification", R"({"id":"a","title":"T","body":"B"})"}}) {
        auto result = run_program({zarvo_executable(), "invoke", command, args});
        EXPECT_EQ(result.exit_status, 1) << command;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "this command needs the desktop window; the headless command line has no tray and shows no notifications\n");
    }
}

TEST(HeadlessCli, ExitAppEndsWithStatusZeroAndNoOutput) {
    auto result = run_program({zarvo_executable(), "invoke", "exit_app", R"({"ignored":true})"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST(HeadlessCli, HelpOpensWithTheApplicationsDescriptionAndVersion) {
    auto result = run_program({zarvo_executable(), "--help"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.starts_with("Zarvo AI Desktop - 极简 AI 订阅资源中转与桌面客户端协同平台\nversion 1.0.26\n"))
        << result.out;
}

TEST(DesktopStart, RefusesBadOptionsBeforeOpeningAWindow) {
    auto bad_origin = run_program({zarvo_executable(), "--api-origin", "relay.example"});
    EXPECT_EQ(bad_origin.exit_status, 2);
    EXPECT_EQ(bad_origin.err,
              "zarvo-ai: --api-origin relay.example: the API origin must start with http:// or https://\n");
    auto unknown = run_program({zarvo_executable(), "--automation", "--fullscreen"});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.err, "zarvo-ai: unknown option: --fullscreen (see zarvo-ai --help)\n");
}

TEST(DesktopStart, WithoutADisplayFailsWithTheRunMessage) {
    auto result = run_program({zarvo_executable()}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(result.exit_status, 101);
    EXPECT_TRUE(result.err.starts_with("运行 Zarvo AI Desktop 失败: ")) << result.err;
}

}  // namespace
