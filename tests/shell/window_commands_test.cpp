// The window rows of the command table: each reaches its window request and passes the
// shell's failure on; without a window (the headless CLI) they reject, except exit_app,
// which ends the process with status 0 in both worlds.
#include <gtest/gtest.h>

#include <fstream>

#include "app/command_table.hpp"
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

TEST(WindowCommandsDeathTest, ExitAppAsksTheLoopToQuitThenEndsWithStatusZero) {
    testing_support::TempDir dir;
    const auto marker = (dir.path() / "exit").string();
    EXPECT_EXIT(
        {
            RecordingWindow window;
            window.exit_marker = marker;
            app::CommandContext context{&window};
            (void)app::dispatch("exit_app", nlohmann::json::object(), context);
            std::abort();  // not reached: exit_app never returns
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testing_support::read_file(marker), "exit requested");
}

TEST(HeadlessCli, WindowCommandsRejectWithAClearMessage) {
    for (const auto& [command, request] : kWindowRows) {
        auto result = run_program({zarvo_executable(), "invoke", command});
        EXPECT_EQ(result.exit_status, 1) << command;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "this command controls the desktop window; the headless command line has no window\n");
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
