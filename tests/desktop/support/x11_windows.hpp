// Looking at and acting on X11 windows of a test desktop through xdotool, xwininfo and
// xprop, the same tools a person would use to check a window.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/support/desktop_session.hpp"

namespace shell_testing {

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
};

[[nodiscard]] std::vector<std::string> search_windows(const DesktopSession& session, const std::string& name_regex);
[[nodiscard]] std::optional<WindowGeometry> window_geometry(const DesktopSession& session, const std::string& id);
// The value part of `xprop -id ID NAME`, e.g. "0, 0, 0, 0"; empty when not set.
[[nodiscard]] std::string window_property(const DesktopSession& session, const std::string& id, const std::string& name);
// Runs xdotool with the arguments; the error is its standard error.
[[nodiscard]] std::expected<void, std::string> xdotool(const DesktopSession& session, const std::vector<std::string>& args);

// The main window ("Zarvo AI - ..."), once it exists.
[[nodiscard]] std::optional<std::string> find_main_window(const DesktopSession& session, std::chrono::milliseconds timeout);
// The XEmbed tray icon of the program inside the tray host, once it is shown.
[[nodiscard]] std::optional<std::string> find_tray_icon(const DesktopSession& session, std::chrono::milliseconds timeout);

[[nodiscard]] bool wait_viewable(const DesktopSession& session, const std::string& id, bool viewable,
                                 std::chrono::milliseconds timeout = 10s);

}  // namespace shell_testing
