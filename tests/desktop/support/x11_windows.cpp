// Parsing the tools' plain-text output.
#include "tests/desktop/support/x11_windows.hpp"

#include <sstream>

namespace shell_testing {
namespace {

// Runs the X11 command-line tools inside a session and turns their printed text into ids, geometry
// and property values. The finders poll search_windows and window_geometry until a window fits or
// the time runs out. Numbers are read after the first occurrence of a label: std::stoi skips
// blanks and stops at the first non-digit, so "Width: 800" gives 800, and a missing label gives
// nullopt.
std::optional<int> field(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    if (at == std::string::npos) return std::nullopt;
    return std::stoi(text.substr(at + label.size()));
}

}  // namespace

// The exit status is not looked at, so a search that prints nothing gives an empty list.
std::vector<std::string> search_windows(const DesktopSession& session, const std::string& name_regex) {
    std::vector<std::string> ids;
    std::istringstream lines(session.run({"xdotool", "search", "--name", name_regex}).out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) ids.push_back(line);
    }
    return ids;
}

std::optional<WindowGeometry> window_geometry(const DesktopSession& session, const std::string& id) {
    const auto result = session.run({"xwininfo", "-id", id});
    if (result.exit_status != 0) return std::nullopt;
    const auto x = field(result.out, "Absolute upper-left X:");
    const auto y = field(result.out, "Absolute upper-left Y:");
    const auto width = field(result.out, "Width:");
    const auto height = field(result.out, "Height:");
    if (!x || !y || !width || !height) return std::nullopt;
    return WindowGeometry{*x, *y, *width, *height, result.out.find("Map State: IsViewable") != std::string::npos};
}

std::string window_property(const DesktopSession& session, const std::string& id, const std::string& name) {
    const auto out = session.run({"xprop", "-id", id, name}).out;
    // xprop prints a set property as `NAME(TYPE) = value`; without the separator the answer is
    // empty, and the 3 below skips its length.
    const auto eq = out.find(" = ");
    if (eq == std::string::npos) return {};
    auto value = out.substr(eq + 3);
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
}

std::expected<void, std::string> xdotool(const DesktopSession& session, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = session.run(argv);
    if (result.exit_status != 0) return std::unexpected("xdotool failed: " + result.err);
    return {};
}

std::optional<std::string> find_main_window(const DesktopSession& session, std::chrono::milliseconds timeout) {
    std::optional<std::string> found;
    wait_until(
        [&] {
            for (const auto& id : search_windows(session, "^Zarvo AI - ")) {
                const auto geometry = window_geometry(session, id);
                // Passes over smaller windows whose title also matches; the map state is not
                // asked, so a hidden main window is found too.
                if (geometry && geometry->width > 500) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::optional<std::string> find_tray_icon(const DesktopSession& session, std::chrono::milliseconds timeout) {
    std::optional<std::string> found;
    wait_until(
        [&] {
            for (const auto& id : search_windows(session, "^Zarvo AI$")) {
                const auto geometry = window_geometry(session, id);
                // The title pattern is anchored at both ends, so "Zarvo AI - ..." never gets here;
                // the size and map state then single out the shown icon.
                if (geometry && geometry->viewable && geometry->width < 100) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

bool wait_viewable(const DesktopSession& session, const std::string& id, bool viewable,
                   std::chrono::milliseconds timeout) {
    return wait_until(
        [&] {
            const auto geometry = window_geometry(session, id);
            // A window that cannot be read matches neither state, so waiting for false on a
            // destroyed one lasts until the timeout.
            return geometry && geometry->viewable == viewable;
        },
        timeout);
}

}  // namespace shell_testing
