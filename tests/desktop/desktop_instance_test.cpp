// One program per desktop session (a second start hands over to the running one), and
// close requests on a desktop where no tray icon could bring a hidden window back.
#include <gtest/gtest.h>

#include "tests/desktop/support/desktop_app_test.hpp"
#include "tests/desktop/support/x11_windows.hpp"

namespace {

using namespace shell_testing;

class DesktopInstance : public DesktopAppTest {
protected:
    [[nodiscard]] bool iconic() const {
        return session->run({"xprop", "-id", app->window(), "WM_STATE"}).out.find("window state: Iconic") !=
               std::string::npos;
    }
    [[nodiscard]] bool wait_iconic(bool wanted) const {
        return wait_until([&] { return iconic() == wanted; }, 10s);
    }
    [[nodiscard]] bool main_focused() {
        const std::string main_id = std::to_string(std::stoul(app->window())) + "\n";
        return wait_until([&] { return session->run({"xdotool", "getactivewindow"}).out == main_id; }, 5s);
    }
    void close_with_the_window_manager() {
        ASSERT_TRUE(xdotool(*session, {"windowactivate", "--sync", app->window()}));
        ASSERT_TRUE(xdotool(*session, {"key", "--clearmodifiers", "alt+F4"}));
    }
};

TEST_F(DesktopInstance, ASecondStartBringsTheRunningWindowForwardAndEndsWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_TRUE(app->page().execute("window.__testMark = 'kept'; return true;"));
    EXPECT_EQ(app->page().invoke("minimize_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    ASSERT_TRUE(wait_iconic(true));

    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{ZARVO_EXECUTABLE}, std::vector<std::string>{ZARVO_EXECUTABLE, "--automation"}}) {
        auto second = SpawnedProcess::start(argv, session->env(), {session->log("second-start")});
        ASSERT_TRUE(second) << second.error();
        EXPECT_EQ(second->wait_for_exit(30s), 0) << session->logs();
        EXPECT_TRUE(wait_iconic(false));
        EXPECT_TRUE(wait_viewable(*session, app->window(), true));
        EXPECT_TRUE(main_focused());
        EXPECT_EQ(search_windows(*session, "^Zarvo AI - ").size(), 1u) << "no second window";
        EXPECT_EQ(app->page().execute("return window.__testMark;").value_or(Json()), "kept");
        EXPECT_EQ(app->page().invoke("minimize_window").value_or(Json()), (Json{{"resolved", nullptr}}));
        ASSERT_TRUE(wait_iconic(true));
    }
    EXPECT_TRUE(app->process().running());
}

// Without a tray host, a hidden window could not be reached again: the page's close
// button and the window manager's close minimize it instead, and the program keeps running.
TEST_F(DesktopInstance, WithoutATrayIconACloseRequestMinimizes) {
    ASSERT_NO_FATAL_FAILURE(start_app());
    EXPECT_EQ(app->page().invoke("close_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    EXPECT_TRUE(wait_iconic(true)) << "the page's close button minimizes";
    ASSERT_TRUE(xdotool(*session, {"windowactivate", "--sync", app->window()}));
    ASSERT_TRUE(wait_iconic(false));

    ASSERT_NO_FATAL_FAILURE(close_with_the_window_manager());
    EXPECT_TRUE(wait_iconic(true)) << "the window manager's close minimizes";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(app->process().running());
}

// With a tray icon shown, a close request hides the window (no minimized entry left).
TEST_F(DesktopInstance, WithATrayIconACloseRequestHides) {
    ASSERT_NO_FATAL_FAILURE(start_app({TrayHost::XEmbed}));
    ASSERT_TRUE(find_tray_icon(*session, 20s)) << "no tray icon in trayer";
    ASSERT_NO_FATAL_FAILURE(close_with_the_window_manager());
    EXPECT_TRUE(wait_viewable(*session, app->window(), false));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(iconic());
    EXPECT_TRUE(app->process().running());
}

}  // namespace
