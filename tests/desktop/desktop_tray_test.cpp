// The tray in real tray hosts: trayer (XEmbed, clicked with xdotool) and a
// StatusNotifierWatcher on a private session bus (driven with gdbus, as a panel would),
// with the tooltip, menu line and quota level the page gives it, and what `zarvo-ai status`
// reads of it meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

#include "tests/desktop/support/desktop_app_test.hpp"
#include "tests/desktop/support/x11_windows.hpp"

namespace {

using namespace shell_testing;
namespace fs = std::filesystem;

class Tray : public DesktopAppTest {
protected:
    void start(TrayHost host) {
        ASSERT_NO_FATAL_FAILURE(start_app({host}));
        ASSERT_TRUE(app->page().execute("window.__testMark = 'kept'; return true;"));
        // The page sets the tray's status once it runs (the plain title while signed out);
        // the store appears after that, so the tests' own texts come later.
        ASSERT_TRUE(wait_until([&] { return app->page().execute("return !!window.__appStore;").value_or(Json()) == true; }, 30s));
    }

    [[nodiscard]] bool main_viewable(bool viewable) { return wait_viewable(*session, app->window(), viewable); }
    [[nodiscard]] bool page_kept() { return app->page().execute("return window.__testMark;").value_or(Json()) == "kept"; }
    [[nodiscard]] bool main_focused() {
        return wait_until([&] { return session->run({"xdotool", "getactivewindow"}).out == std::to_string(std::stoul(app->window())) + "\n"; }, 5s);
    }

};

// Menus pop up as windows named after the program, wider than the icon.
std::optional<std::string> find_menu(const DesktopSession& session) {
    std::optional<std::string> found;
    wait_until(
        [&] {
            for (const auto& id : search_windows(session, "^Zarvo AI$")) {
                const auto box = window_geometry(session, id);
                if (box && box->viewable && box->width >= 100 && box->width < 600) found = id;
            }
            return found.has_value();
        },
        5s);
    return found;
}

TEST_F(Tray, XEmbedIconTogglesOnLeftClickAndItsMenuShowsAndQuits) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::XEmbed));
    const auto icon = find_tray_icon(*session, 20s);
    ASSERT_TRUE(icon) << "no tray icon in trayer";
    const auto click = [&](const std::string& button) {
        return xdotool(*session, {"mousemove", "--window", *icon, "8", "8", "click", button});
    };

    ASSERT_TRUE(click("1"));
    EXPECT_TRUE(main_viewable(false)) << "a left click on the visible window hides it";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(app->process().running());
    ASSERT_TRUE(click("1"));
    EXPECT_TRUE(main_viewable(true)) << "a second left click shows it";
    EXPECT_TRUE(main_focused());
    EXPECT_TRUE(page_kept());

    // The right button opens the menu and leaves the window alone.
    ASSERT_TRUE(click("3"));
    ASSERT_TRUE(find_menu(*session)) << "the menu did not open";
    EXPECT_TRUE(window_geometry(*session, app->window())->viewable);
    ASSERT_TRUE(xdotool(*session, {"key", "Escape"}));

    // `show` brings a closed window back with its page.
    EXPECT_EQ(app->page().invoke("close_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    ASSERT_TRUE(main_viewable(false));
    ASSERT_TRUE(click("3"));
    ASSERT_TRUE(find_menu(*session));
    ASSERT_TRUE(xdotool(*session, {"key", "Down", "Return"}));
    EXPECT_TRUE(main_viewable(true));
    EXPECT_TRUE(main_focused());
    EXPECT_TRUE(page_kept());

    // `quit` ends the program with status 0.
    ASSERT_TRUE(click("3"));
    ASSERT_TRUE(find_menu(*session));
    ASSERT_TRUE(xdotool(*session, {"key", "Down", "Down", "Return"}));
    EXPECT_EQ(app->process().wait_for_exit(15s), 0);
}

// The tooltip GTK shows while the pointer rests on the icon: a window of the tooltip type.
std::optional<WindowGeometry> hover_tooltip(const DesktopSession& session, const std::string& icon) {
    // Away and back, so GTK shows the tooltip afresh with its current text.
    if (!xdotool(session, {"mousemove", "800", "600"})) return std::nullopt;
    std::this_thread::sleep_for(300ms);
    if (!xdotool(session, {"mousemove", "--window", icon, "8", "8"})) return std::nullopt;
    std::optional<WindowGeometry> found;
    // GTK shows a tooltip once the pointer has rested for half a second, and every motion
    // starts that wait again: nudge the pointer (up and down by turns, so it stays on the
    // icon) only every second and a half, and look for the tooltip in between.
    int nudge = 1;
    auto last_nudge = std::chrono::steady_clock::now();
    wait_until(
        [&] {
            if (std::chrono::steady_clock::now() - last_nudge > 1500ms) {
                nudge = -nudge;
                (void)xdotool(session, {"mousemove_relative", "--", "0", std::to_string(nudge)});
                last_nudge = std::chrono::steady_clock::now();
            }
            for (const auto& id : search_windows(session, "^Zarvo AI$")) {
                if (!window_property(session, id, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_TOOLTIP")) continue;
                const auto box = window_geometry(session, id);
                if (box && box->viewable) found = box;
            }
            return found.has_value();
        },
        10s);
    return found;
}

// An X tray shows no text to other programs, so the texts are seen by their size: the
// tooltip's width follows its text, and the information line adds to the menu's height.
TEST_F(Tray, XEmbedTooltipAndMenuLineFollowThePage) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::XEmbed));
    const auto icon = find_tray_icon(*session, 20s);
    ASSERT_TRUE(icon) << "no tray icon in trayer";
    const auto set_status = [&](const Json& args) {
        return app->page().invoke("set_tray_status", args).value_or(Json()) == Json{{"resolved", nullptr}};
    };

    ASSERT_TRUE(set_status({{"tooltip", "Z"}, {"menuLine", nullptr}}));
    const auto short_tip = hover_tooltip(*session, *icon);
    ASSERT_TRUE(short_tip) << "no tooltip over the icon";
    const std::string long_text = "Zarvo AI · 双模月度尊享订阅 · 5 小时额度 42% · 2h 15m 后刷新";
    ASSERT_TRUE(set_status({{"tooltip", long_text}, {"menuLine", nullptr}}));
    const auto long_tip = hover_tooltip(*session, *icon);
    ASSERT_TRUE(long_tip);
    EXPECT_GT(long_tip->width, short_tip->width + 150) << short_tip->width << " / " << long_tip->width;

    const auto menu_height = [&] {
        EXPECT_TRUE(xdotool(*session, {"mousemove", "--window", *icon, "8", "8", "click", "3"}));
        const auto menu = find_menu(*session);
        const auto box = menu ? window_geometry(*session, *menu) : std::nullopt;
        return box ? box->height : -1;
    };
    const int plain = menu_height();
    ASSERT_GT(plain, 0) << "the menu did not open";
    ASSERT_TRUE(xdotool(*session, {"key", "Escape"}));
    ASSERT_TRUE(wait_until([&] { return !find_menu(*session).has_value(); }, 5s));
    ASSERT_TRUE(set_status({{"tooltip", long_text}, {"menuLine", "双模月度尊享订阅 · 5 小时额度 42% · 2h 15m 后刷新"}}));
    const int with_line = menu_height();
    EXPECT_GT(with_line, plain + 10) << plain << " / " << with_line;

    // The line is read, not chosen: the first entry the keyboard reaches is still `show`.
    EXPECT_EQ(app->page().invoke("close_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    ASSERT_TRUE(main_viewable(false));
    ASSERT_TRUE(xdotool(*session, {"key", "Escape"}));
    ASSERT_TRUE(xdotool(*session, {"mousemove", "--window", *icon, "8", "8", "click", "3"}));
    ASSERT_TRUE(find_menu(*session));
    ASSERT_TRUE(xdotool(*session, {"key", "Down", "Return"}));
    EXPECT_TRUE(main_viewable(true));
    EXPECT_TRUE(app->process().running());
}

// The XEmbed icon's image as the tray shows it, grabbed from the screen: the level icons
// differ from one another, and the grey one has no colour at all.
TEST_F(Tray, XEmbedIconFollowsTheQuotaLevel) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::XEmbed));
    const auto icon = find_tray_icon(*session, 20s);
    ASSERT_TRUE(icon) << "no tray icon in trayer";
    const auto image = [&] { return session->run({"import", "-window", *icon, "-depth", "8", "rgb:-"}).out; };
    // The strongest colour in the icon (HSL saturation, 0 to 1).
    const auto saturation = [&] {
        const auto out = session->run({"import", "-window", *icon, "-colorspace", "HSL", "-format", "%[fx:maxima.g]", "info:"}).out;
        return out.empty() ? -1.0 : std::stod(out);
    };
    const auto set_quota = [&](const char* quota_class) {
        const Json quota{{"class", quota_class}, {"percentage", 10}, {"text", "Pro"}};
        return app->page().invoke("set_tray_status", {{"tooltip", nullptr}, {"quota", quota}}).value_or(Json()) ==
               Json{{"resolved", nullptr}};
    };
    // GTK redraws the icon on its own time: wait for the image to become another, and to
    // stay so from one look to the next.
    const auto changed_from = [&](const std::string& before) {
        std::string now;
        std::string last;
        EXPECT_TRUE(wait_until([&] {
            last = std::exchange(now, image());
            return now != before && !now.empty() && now == last;
        }, 10s)) << "the icon did not change";
        return now;
    };

    // Nobody is signed in: grey.
    ASSERT_TRUE(wait_until([&] { const double s = saturation(); return s >= 0 && s < 0.1; }, 10s)) << saturation();
    const std::string grey = image();
    ASSERT_TRUE(set_quota("ok"));
    const std::string normal = changed_from(grey);
    EXPECT_GT(saturation(), 0.5);
    ASSERT_TRUE(set_quota("low"));
    const std::string low = changed_from(normal);
    ASSERT_TRUE(set_quota("critical"));
    const std::string critical = changed_from(low);
    EXPECT_NE(critical, normal);
    ASSERT_TRUE(set_quota("empty"));
    (void)changed_from(critical);
    EXPECT_TRUE(wait_until([&] { return image() == grey; }, 10s)) << "used up is the signed-out grey";
    ASSERT_TRUE(set_quota("ok"));
    EXPECT_TRUE(wait_until([&] { return image() == normal; }, 10s));
}

class SniTray : public Tray {
protected:
    testing_support::ProcessResult call(const std::string& path, const std::string& method,
                                        const std::vector<std::string>& args = {}) {
        // "--" keeps arguments such as -1 from being read as options.
        std::vector<std::string> argv{"gdbus", "call", "--session", "--dest", item, "--object-path", path, "--method", method, "--"};
        argv.insert(argv.end(), args.begin(), args.end());
        return session->run(argv);
    }
    std::string item;
};

TEST_F(SniTray, RegistersWithTheWatcherAndDescribesItself) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::StatusNotifierWatcher));
    auto registered = session->wait_for_registered_item(20s);
    ASSERT_TRUE(registered) << "no item registered with the watcher";
    item = *registered;
    EXPECT_TRUE(item.starts_with("org.kde.StatusNotifierItem-")) << item;

    const auto property = [&](const std::string& name) {
        return call("/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get", {"org.kde.StatusNotifierItem", name}).out;
    };
    EXPECT_EQ(property("ToolTip"), "(<('', @a(iiay) [], 'Zarvo AI - 极简 AI 订阅加速与客户端中控', '')>,)\n");
    EXPECT_EQ(property("ItemIsMenu"), "(<false>,)\n");
    EXPECT_EQ(property("Menu"), "(<objectpath '/MenuBar'>,)\n");
    EXPECT_EQ(property("Status"), "(<'Active'>,)\n");
    // Nobody is signed in: the grey icon, in the panel sizes.
    const auto pixmaps = property("IconPixmap");
    EXPECT_NE(pixmaps.find("(16, 16, [byte 0x"), std::string::npos) << pixmaps.substr(0, 80);
    for (const char* size : {"(22, 22, [0x", "(24, 24, [0x", "(32, 32, [0x", "(48, 48, [0x", "(64, 64, [0x"}) {
        EXPECT_NE(pixmaps.find(size), std::string::npos) << size;
    }

    // The two entries, `show` first, labelled and enabled, under a root that opens them.
    EXPECT_EQ(call("/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "[]"}).out,
              "(uint32 1, (0, {'children-display': <'submenu'>}, ["
              "<(1, {'label': <'显示 Zarvo AI 主界面'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
              "<(2, {'label': <'退出 Zarvo AI'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))\n");
    EXPECT_EQ(call("/MenuBar", "com.canonical.dbusmenu.GetProperty", {"2", "label"}).out, "(<'退出 Zarvo AI'>,)\n");
}

TEST_F(SniTray, ActivateTogglesAndMenuEventsShowAndQuit) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::StatusNotifierWatcher));
    auto registered = session->wait_for_registered_item(20s);
    ASSERT_TRUE(registered);
    item = *registered;

    ASSERT_EQ(call("/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"}).exit_status, 0);
    EXPECT_TRUE(main_viewable(false));
    ASSERT_EQ(call("/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"}).exit_status, 0);
    EXPECT_TRUE(main_viewable(true));
    EXPECT_TRUE(page_kept());

    // Middle click and scrolling do nothing.
    ASSERT_EQ(call("/StatusNotifierItem", "org.kde.StatusNotifierItem.SecondaryActivate", {"0", "0"}).exit_status, 0);
    ASSERT_EQ(call("/StatusNotifierItem", "org.kde.StatusNotifierItem.Scroll", {"1", "vertical"}).exit_status, 0);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(window_geometry(*session, app->window())->viewable);

    // `show` (entry 1) while visible only brings it to the front; after a close it shows it.
    ASSERT_EQ(call("/MenuBar", "com.canonical.dbusmenu.Event", {"1", "clicked", "<0>", "0"}).exit_status, 0);
    EXPECT_TRUE(main_viewable(true));
    EXPECT_EQ(app->page().invoke("close_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    ASSERT_TRUE(main_viewable(false));
    ASSERT_EQ(call("/MenuBar", "com.canonical.dbusmenu.Event", {"1", "clicked", "<0>", "0"}).exit_status, 0);
    EXPECT_TRUE(main_viewable(true));
    EXPECT_TRUE(page_kept());

    // An unknown entry is an error for the caller and nothing for the program.
    const auto unknown = call("/MenuBar", "com.canonical.dbusmenu.GetLayout", {"9", "-1", "[]"});
    EXPECT_NE(unknown.err.find("no menu item 9"), std::string::npos) << unknown.err;
    EXPECT_EQ(call("/MenuBar", "com.canonical.dbusmenu.Event", {"9", "clicked", "<0>", "0"}).exit_status, 0);
    EXPECT_TRUE(app->process().running());

    ASSERT_EQ(call("/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"}).exit_status, 0);
    EXPECT_EQ(app->process().wait_for_exit(15s), 0);
}

TEST_F(SniTray, TooltipAndInformationLineFollowThePageAndAreToldToTheHost) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::StatusNotifierWatcher));
    auto registered = session->wait_for_registered_item(20s);
    ASSERT_TRUE(registered);
    item = *registered;
    const auto property = [&](const std::string& name) {
        return call("/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get", {"org.kde.StatusNotifierItem", name}).out;
    };
    const auto layout = [&] { return call("/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "[]"}).out; };
    // The next two signals the host heard, in either order. The icon's change to grey when
    // the page first said nobody is signed in may come first: it is not this test's concern.
    const auto signals = [&] {
        std::vector<std::string> heard;
        while (heard.size() < 2) {
            auto line = session->wait_for_watcher_line("signal ", 10s).value_or("nothing");
            if (line != "signal NewIcon") heard.push_back(std::move(line));
        }
        std::ranges::sort(heard);
        return heard;
    };
    const std::string entries =
        "<(1, {'label': <'显示 Zarvo AI 主界面'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
        "<(2, {'label': <'退出 Zarvo AI'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))\n";

    // Texts are shown as they are: markup stays text, and an underscore is no access key.
    const std::string tooltip = "Zarvo AI · Pro_Max <b>月卡</b> · 5 小时额度 42% · 2h 15m 后刷新";
    const std::string line = "Pro_Max <b>月卡</b> · 5 小时额度 42% · 2h 15m 后刷新";
    ASSERT_EQ(app->page().invoke("set_tray_status", {{"tooltip", tooltip}, {"menuLine", line}}).value_or(Json()),
              (Json{{"resolved", nullptr}}));
    EXPECT_EQ(signals(), (std::vector<std::string>{"signal LayoutUpdated 2", "signal NewToolTip"}));
    EXPECT_EQ(property("ToolTip"), "(<('', @a(iiay) [], '" + tooltip + "', '')>,)\n");
    EXPECT_EQ(layout(),
              "(uint32 2, (0, {'children-display': <'submenu'>}, ["
              "<(3, {'label': <'Pro__Max <b>月卡</b> · 5 小时额度 42% · 2h 15m 后刷新'>, 'enabled': <false>, 'visible': <true>}, @av [])>, "
              "<(4, {'type': <'separator'>, 'visible': <true>}, @av [])>, " + entries);

    // Clicking the line does nothing; the entries keep their ids.
    ASSERT_EQ(call("/MenuBar", "com.canonical.dbusmenu.Event", {"3", "clicked", "<0>", "0"}).exit_status, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(app->process().running());
    EXPECT_TRUE(window_geometry(*session, app->window())->viewable);

    // The same texts again change nothing; absent texts bring back the plain title, no line.
    ASSERT_EQ(app->page().invoke("set_tray_status", {{"tooltip", tooltip}, {"menuLine", line}}).value_or(Json()),
              (Json{{"resolved", nullptr}}));
    ASSERT_EQ(app->page().invoke("set_tray_status", {{"tooltip", nullptr}}).value_or(Json()), (Json{{"resolved", nullptr}}));
    EXPECT_EQ(signals(), (std::vector<std::string>{"signal LayoutUpdated 3", "signal NewToolTip"}));
    EXPECT_EQ(property("ToolTip"), "(<('', @a(iiay) [], 'Zarvo AI - 极简 AI 订阅加速与客户端中控', '')>,)\n");
    EXPECT_EQ(layout(), "(uint32 3, (0, {'children-display': <'submenu'>}, [" + entries);
    const auto gone = call("/MenuBar", "com.canonical.dbusmenu.GetProperty", {"3", "label"});
    EXPECT_NE(gone.err.find("no property label on menu item 3"), std::string::npos) << gone.err;
}

// The icon follows the quota's class as the page's share crosses 20 %, 5 % and 0, and
// `zarvo-ai status` reads the same figures from the running program until it quits.
TEST_F(SniTray, IconFollowsTheQuotaLevelAndTheStatusCommandReadsIt) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::StatusNotifierWatcher));
    auto registered = session->wait_for_registered_item(20s);
    ASSERT_TRUE(registered);
    item = *registered;
    const auto pixmaps = [&] {
        return call("/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get", {"org.kde.StatusNotifierItem", "IconPixmap"}).out;
    };
    // Every step changes the tooltip, whose signal comes last: what the host heard up to it
    // is what this step changed.
    int step = 0;
    const auto set_quota = [&](const Json& quota) {
        const std::string tooltip = "Zarvo AI · step " + std::to_string(++step);
        EXPECT_EQ(app->page().invoke("set_tray_status", {{"tooltip", tooltip}, {"menuLine", nullptr}, {"quota", quota}}).value_or(Json()),
                  (Json{{"resolved", nullptr}}));
        std::vector<std::string> heard;
        for (;;) {
            auto line = session->wait_for_watcher_line("signal ", 10s);
            if (!line || *line == "signal NewToolTip") break;
            heard.push_back(*line);
        }
        return heard;
    };
    const auto quota = [](const char* quota_class, int percentage) {
        return Json{{"class", quota_class}, {"percentage", percentage}, {"text", "Pro · 5h " + std::to_string(percentage) + "%"}};
    };
    const std::vector<std::string> new_icon{"signal NewIcon"};
    const std::vector<std::string> nothing;
    const auto status = [&](std::vector<std::string> options) {
        options.insert(options.begin(), {testing_support::zarvo_executable(), "status"});
        return session->run(options);
    };

    (void)set_quota(nullptr);  // whatever the page's first status left unheard is passed over
    EXPECT_EQ(set_quota(quota("ok", 58)), new_icon);
    const auto normal = pixmaps();
    EXPECT_NE(normal.find("(256, 256, [0x"), std::string::npos) << "the application's own icon";
    EXPECT_EQ(set_quota(quota("ok", 20)), nothing);
    EXPECT_EQ(set_quota(quota("low", 19)), new_icon);
    const auto low = pixmaps();
    EXPECT_EQ(set_quota(quota("low", 5)), nothing);
    EXPECT_EQ(set_quota(quota("critical", 4)), new_icon);
    const auto critical = pixmaps();

    const auto shown = status({"--json"});
    EXPECT_EQ(shown.exit_status, 0) << shown.out << shown.err;
    EXPECT_EQ(Json::parse(shown.out, nullptr, false),
              (Json{{"text", "Pro · 5h 4%"}, {"tooltip", "Zarvo AI · step 6"}, {"class", "critical"}, {"percentage", 4}}));
    const fs::path file = session->dir() / "runtime/zarvo-ai/status.json";
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);

    EXPECT_EQ(set_quota(quota("empty", 0)), new_icon);
    const auto empty = pixmaps();
    // An image plan (ok however few credits) has the normal icon back.
    EXPECT_EQ(set_quota(quota("ok", 1)), new_icon);
    EXPECT_EQ(pixmaps(), normal);
    EXPECT_EQ(set_quota(nullptr), new_icon) << "signed out: grey";
    EXPECT_EQ(pixmaps(), empty);
    EXPECT_EQ(std::set<std::string>({normal, low, critical, empty}).size(), 4u) << "four different icons";

    const auto signed_out = status({});
    EXPECT_EQ(signed_out.out, "Zarvo AI: signed out\n");
    EXPECT_EQ(signed_out.exit_status, 3);

    // Quitting takes the file away with the program.
    ASSERT_EQ(call("/MenuBar", "com.canonical.dbusmenu.Event", {"2", "clicked", "<0>", "0"}).exit_status, 0);
    EXPECT_EQ(app->process().wait_for_exit(15s), 0);
    EXPECT_FALSE(fs::exists(file));
    const auto gone = status({});
    EXPECT_EQ(gone.out, "Zarvo AI is not running\n");
    EXPECT_EQ(gone.exit_status, 3);
}

// GTK counts a minimized window as visible, but for the tray it is out of sight, and so is
// a window that is covered by another and has lost the focus: one click brings either to
// the front, focused. Only a window in front of the user is hidden by the click.
TEST_F(SniTray, ActivateBringsAMinimizedOrCoveredWindowForward) {
    ASSERT_NO_FATAL_FAILURE(start(TrayHost::StatusNotifierWatcher));
    auto registered = session->wait_for_registered_item(20s);
    ASSERT_TRUE(registered);
    item = *registered;
    const auto activate = [&] {
        return call("/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"0", "0"}).exit_status;
    };
    const auto active_window = [&] { return session->run({"xdotool", "getactivewindow"}).out; };
    const std::string main_id = std::to_string(std::stoul(app->window())) + "\n";

    EXPECT_EQ(app->page().invoke("minimize_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    ASSERT_TRUE(main_viewable(false));
    ASSERT_EQ(activate(), 0);
    EXPECT_TRUE(main_viewable(true)) << "one click un-minimizes";
    EXPECT_TRUE(main_focused());

    // A window put on top takes the focus and covers the main window.
    auto cover = SpawnedProcess::start({"xmessage", "-geometry", "1600x1000+0+0", "covering window"}, session->env(),
                                       {session->log("xmessage")});
    ASSERT_TRUE(cover) << cover.error();
    ASSERT_TRUE(wait_until([&] { return !search_windows(*session, "^xmessage$").empty() && active_window() != main_id; }, 10s));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(activate(), 0);
    EXPECT_TRUE(main_focused()) << "one click brings a covered window to the front";
    EXPECT_TRUE(window_geometry(*session, app->window())->viewable);
    // Topmost: last in the window manager's stacking list (bottom to top).
    std::string stacking = session->run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).out;
    while (!stacking.empty() && stacking.back() == '\n') stacking.pop_back();
    char main_hex[32];
    std::snprintf(main_hex, sizeof main_hex, "0x%lx", std::stoul(app->window()));
    EXPECT_TRUE(stacking.ends_with(std::string(" ") + main_hex)) << stacking << " / " << main_hex;

    // In front and focused, the click hides it as before.
    ASSERT_EQ(activate(), 0);
    EXPECT_TRUE(main_viewable(false));
    EXPECT_TRUE(page_kept());
}

}  // namespace
