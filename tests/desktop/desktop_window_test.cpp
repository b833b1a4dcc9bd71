// The main window of the real program on a virtual desktop with a window manager: its
// configuration, its minimum size, close requests, and the page's window commands.
#include <gtest/gtest.h>

#include "tests/desktop/support/desktop_app_test.hpp"
#include "tests/desktop/support/x11_windows.hpp"

namespace {

using namespace shell_testing;

class DesktopWindow : public DesktopAppTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_app()); }

    [[nodiscard]] WindowGeometry geometry() const { return window_geometry(*session, app->window()).value_or(WindowGeometry{}); }
    [[nodiscard]] std::string net_state() const { return window_property(*session, app->window(), "_NET_WM_STATE"); }
    [[nodiscard]] Json viewport() {
        return app->page().execute("return [window.innerWidth, window.innerHeight];").value_or(Json());
    }

};

TEST_F(DesktopWindow, OpensAsConfiguredCentredFocusedAndWithoutASystemFrame) {
    EXPECT_EQ(viewport(), Json::array({1280, 820}));
    EXPECT_EQ(session->run({"xdotool", "getwindowname", app->window()}).out,
              "Zarvo AI - 极简 AI 订阅加速与客户端中控\n");
    EXPECT_EQ(window_property(*session, app->window(), "WM_WINDOW_ROLE"), "\"main\"");

    const auto box = geometry();
    EXPECT_TRUE(box.viewable);
    EXPECT_NEAR(box.x, (1600 - box.width) / 2, 1);
    EXPECT_NEAR(box.y, (1000 - box.height) / 2, 1);

    // The window manager draws nothing around it, and GTK asked for no decorations.
    EXPECT_EQ(window_property(*session, app->window(), "_NET_FRAME_EXTENTS"), "0, 0, 0, 0");
    EXPECT_EQ(window_property(*session, app->window(), "_MOTIF_WM_HINTS"), "0x2, 0x0, 0x0, 0x0, 0x0");
    EXPECT_TRUE(wait_until([&] { return session->run({"xdotool", "getactivewindow"}).out == std::to_string(std::stoul(app->window())) + "\n"; }, 5s));
    EXPECT_EQ(net_state().find("_NET_WM_STATE_MAXIMIZED"), std::string::npos);
    EXPECT_EQ(net_state().find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);
}

TEST_F(DesktopWindow, RefusesToBecomeSmallerThanItsMinimumButResizesAboveIt) {
    ASSERT_TRUE(xdotool(*session, {"windowsize", app->window(), "600", "400"}));
    std::this_thread::sleep_for(1500ms);  // the window manager and GTK settle on a size
    const auto small = viewport();
    ASSERT_TRUE(small.is_array()) << small;
    EXPECT_GE(small[0].get<int>(), 980) << small;
    EXPECT_GE(small[1].get<int>(), 640) << small;

    ASSERT_TRUE(xdotool(*session, {"windowsize", app->window(), "1200", "760"}));
    EXPECT_TRUE(wait_until([&] { return geometry().width == 1200 && geometry().height == 760; }, 5s))
        << geometry().width << "x" << geometry().height;
}

// This desktop has no tray host, so the close request minimizes rather than hides.
TEST_F(DesktopWindow, CloseRequestKeepsTheWindowAndItsPage) {
    ASSERT_TRUE(app->page().execute("window.__testMark = 'kept'; return true;"));
    ASSERT_TRUE(xdotool(*session, {"windowactivate", "--sync", app->window()}));
    ASSERT_TRUE(xdotool(*session, {"key", "--clearmodifiers", "alt+F4"}));  // openbox sends WM_DELETE_WINDOW
    ASSERT_TRUE(wait_viewable(*session, app->window(), false));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(app->process().running());
    EXPECT_EQ(app->page().execute("return window.__testMark;").value_or(Json()), "kept");
    EXPECT_EQ(search_windows(*session, "^Zarvo AI - ").size(), 1u) << "the window still exists, out of sight";
}

TEST_F(DesktopWindow, PageCommandsMaximizeRestoreMinimizeAndHide) {
    const auto resolved_null = Json{{"resolved", nullptr}};
    // The page learns when nobody can see it (its clock rests then).
    const auto page_is = [&](const std::string& visibility) {
        return wait_until([&] { return app->page().execute("return document.visibilityState;") == visibility; }, 5s);
    };
    EXPECT_TRUE(page_is("visible"));
    EXPECT_EQ(app->page().invoke("toggle_maximize_window").value_or(Json()), resolved_null);
    EXPECT_TRUE(wait_until([&] { return net_state().find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos; }, 5s));
    EXPECT_TRUE(wait_until([&] { return viewport() == Json::array({1600, 1000}); }, 5s)) << viewport();

    EXPECT_EQ(app->page().invoke("toggle_maximize_window").value_or(Json()), resolved_null);
    EXPECT_TRUE(wait_until([&] { return net_state().find("_NET_WM_STATE_MAXIMIZED") == std::string::npos; }, 5s));
    EXPECT_TRUE(wait_until([&] { return viewport() == Json::array({1280, 820}); }, 5s)) << viewport();

    EXPECT_EQ(app->page().invoke("minimize_window").value_or(Json()), resolved_null);
    EXPECT_TRUE(wait_until([&] { return net_state().find("_NET_WM_STATE_HIDDEN") != std::string::npos; }, 5s));
    EXPECT_TRUE(page_is("hidden"));
    // A minimized window is maximized by the toggle.
    EXPECT_EQ(app->page().invoke("toggle_maximize_window").value_or(Json()), resolved_null);
    EXPECT_TRUE(wait_until([&] { return net_state().find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos; }, 5s))
        << net_state();

    EXPECT_EQ(app->page().invoke("close_window").value_or(Json()), resolved_null);
    EXPECT_TRUE(wait_viewable(*session, app->window(), false));
    EXPECT_TRUE(page_is("hidden"));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(app->process().running());
    // Moving a hidden window is the command's own failure, passed to the page as text.
    EXPECT_EQ(app->page().invoke("start_drag_window").value_or(Json()),
              (Json{{"rejected", "the window is not shown, so it cannot be moved"}, {"type", "string"}}));
}

TEST_F(DesktopWindow, StartDragMovesTheWindowWithThePointer) {
    const auto before = geometry();
    const int grab_x = before.x + 640;
    const int grab_y = before.y + 500;
    ASSERT_TRUE(xdotool(*session, {"mousemove", "--sync", std::to_string(grab_x), std::to_string(grab_y)}));
    ASSERT_TRUE(xdotool(*session, {"mousedown", "1"}));
    EXPECT_EQ(app->page().invoke("start_drag_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    std::this_thread::sleep_for(300ms);
    for (int step = 1; step <= 5; ++step) {
        ASSERT_TRUE(xdotool(*session, {"mousemove", std::to_string(grab_x + step * 30), std::to_string(grab_y + step * 8)}));
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(xdotool(*session, {"mouseup", "1"}));
    EXPECT_TRUE(wait_until(
        [&] {
            const auto after = geometry();
            return std::abs(after.x - (before.x + 150)) <= 3 && std::abs(after.y - (before.y + 40)) <= 3;
        },
        5s))
        << "from " << before.x << "," << before.y << " to " << geometry().x << "," << geometry().y;
}

TEST_F(DesktopWindow, ExitAppEndsTheProcessWithStatusZero) {
    // The process may be gone before WebDriver hears back from the script, so the
    // script's own result does not matter; the exit status does.
    (void)app->page().execute("window.__ZARVO_BRIDGE__.invoke('exit_app'); return 'sent';");
    EXPECT_EQ(app->process().wait_for_exit(15s), 0);
}

}  // namespace
