// Starting and checking the pieces of a test desktop, each waited for until usable.
#include "tests/desktop/support/desktop_session.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace shell_testing {
namespace {

// Builds a private X desktop in a temporary folder and hands it out only once each requested piece
// has answered. start() goes from the folder tree to the X server, the environment map, the
// session bus and the window manager, then to the optional tray host and notification service.
// Each later program is launched with the map as the earlier steps left it, so the order matters.
// Tests then use the desktop through run(), through lines read from the watcher and notifier
// pipes, and through opened.txt, which this script appends to.
constexpr const char* kFakeOpener = R"SH(#!/bin/sh
printf '%s\n' "$1" >> "$(dirname "$0")/../opened.txt"
)SH";

}  // namespace

// The session object owns every process from the moment it is moved into a member, so an early
// return with an error also stops whatever was already running.
std::expected<std::unique_ptr<DesktopSession>, std::string> DesktopSession::start(const SessionOptions& options) {
    std::unique_ptr<DesktopSession> session(new DesktopSession());
    const fs::path root = session->dir();
    fs::create_directories(root / "home");
    fs::create_directories(root / "runtime");
    fs::create_directories(root / "proc");
    // The XDG rules want the runtime folder open to its owner alone; replace sets exactly that
    // mode, whatever the umask left.
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The script finds its output file from its own path: run as root/bin/xdg-open it appends to
    // root/bin/../opened.txt, the file opened_addresses() reads. Programs find it before a system
    // xdg-open because bin comes first in the PATH set below.
    testing_support::write_file(root / "bin" / "xdg-open", kFakeOpener);
    fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all, fs::perm_options::replace);

    // Xvfb picks a free display itself, but two servers that start at the same moment can both
    // settle on one, and the display of the one that lost takes no connections: that server is
    // replaced by a new one.
    std::optional<std::string> display;
    for (int attempt = 0; attempt < 3 && !display; ++attempt) {
        session->xvfb_.stop();
        // With -displayfd 1 the server writes its display number to standard output, here the
        // pipe. A line "99" is read without its newline and becomes ":99".
        auto xvfb = SpawnedProcess::start({"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                                          {}, {session->log("xvfb"), true});
        if (!xvfb) return std::unexpected("Xvfb: " + xvfb.error());
        session->xvfb_ = std::move(*xvfb);
        auto reported = session->xvfb_.read_line(20s);
        if (!reported || reported->empty()) continue;
        // A reported number does not prove that clients can connect, so a real client tries it.
        // The display is passed explicitly because env_ is still empty here. No window manager
        // runs yet, so only the exit status counts, not the property.
        if (session->run({"xprop", "-display", ":" + *reported, "-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"}).exit_status == 0) {
            display = reported;
        }
    }
    if (!display) return std::unexpected("Xvfb did not start a display that takes connections\n" + session->logs());

    const char* path = std::getenv("PATH");
    // A nullopt entry removes the variable, so the tester's own data folders, Wayland display and
    // session bus do not leak in. Without the XDG folders, programs fall back to places under the
    // throw-away HOME.
    session->env_ = {
        {"DISPLAY", ":" + *display},
        {"HOME", (root / "home").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {"XDG_DATA_HOME", std::nullopt},
        {"XDG_CACHE_HOME", std::nullopt},
        {"XDG_CONFIG_HOME", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"GDK_BACKEND", "x11"},
        {"NO_AT_BRIDGE", "1"},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
        {"WEBKIT_INSPECTOR_SERVER", std::nullopt},
        {"PATH", (root / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
        // The program reads the desktop's own process table, never the machine's processes.
        {testing_support::kProcessTableVariable, (root / "proc").string()},
    };

    if (options.session_bus) {
        const fs::path socket = root / "bus";
        auto bus = SpawnedProcess::start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                          "--address=unix:path=" + socket.string()},
                                         session->env_, {session->log("dbus")});
        if (!bus) return std::unexpected("dbus-daemon: " + bus.error());
        session->bus_ = std::move(*bus);
        // The daemon creates the socket itself, so its appearance is the sign that clients may
        // connect. The address enters env_ only after that; with session_bus off the variable
        // stays removed unless extra_env sets it.
        if (!wait_until([&] { return fs::exists(socket); }, 30s)) return std::unexpected("the session bus did not start");
        session->env_["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket.string();
    }
    // Applied after the session's own values, so a caller's entry wins even over the bus address.
    // It reaches the programs started from here on.
    for (const auto& [name, value] : options.extra_env) session->env_[name] = value;

    auto wm = SpawnedProcess::start({"openbox", "--sm-disable"}, session->env_, {session->log("openbox")});
    if (!wm) return std::unexpected("openbox: " + wm.error());
    session->window_manager_ = std::move(*wm);
    // A running window manager publishes this property on the root window, and xprop then prints
    // "window id" with its value. The text is searched because the property's presence is what
    // matters, not whether xprop ran.
    if (!wait_until([&] { return session->run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") != std::string::npos; }, 30s)) {
        return std::unexpected("the window manager did not start\n" + session->logs());
    }

    if (options.tray == TrayHost::XEmbed) {
        auto tray = SpawnedProcess::start({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                           "--height", "32", "--SetDockType", "true", "--expand", "true"},
                                          session->env_, {session->log("trayer")});
        if (!tray) return std::unexpected("trayer: " + tray.error());
        session->tray_host_ = std::move(*tray);
        // xdotool prints the ids of matching windows, so any output means that trayer's window
        // exists. The anchors keep longer names that contain "panel" from matching.
        if (!wait_until([&] { return !session->run({"xdotool", "search", "--name", "^panel$"}).out.empty(); }, 30s)) {
            return std::unexpected("the tray host did not start\n" + session->logs());
        }
    } else if (options.tray == TrayHost::StatusNotifierWatcher) {
        auto watcher = SpawnedProcess::start({ZARVO_SNI_WATCHER}, session->env_, {session->log("watcher"), true});
        if (!watcher) return std::unexpected("watcher: " + watcher.error());
        session->watcher_ = std::move(*watcher);
        // Reading "ready" here also takes it off the pipe, so the next line a test reads is a real
        // event. A timeout gives nullopt, which differs from "ready" too and ends in the same
        // error.
        if (session->watcher_.read_line(15s) != "ready") return std::unexpected("the StatusNotifierWatcher did not start");
    }
    if (options.notifications != NotificationService::None) {
        std::vector<std::string> argv{ZARVO_NOTIFICATION_SERVICE};
        if (options.notifications == NotificationService::BodyMarkup) argv.emplace_back("--body-markup");
        auto notifier = SpawnedProcess::start(argv, session->env_, {session->log("notifications"), true});
        if (!notifier) return std::unexpected("notification service: " + notifier.error());
        session->notifier_ = std::move(*notifier);
        if (session->notifier_.read_line(15s) != "ready") return std::unexpected("the notification service did not start");
    }
    return session;
}

// Stops clients before the bus and the X server they are connected to. The temporary folder is a
// member, so it outlives this body and the programs keep their files until they are gone. A piece
// that was not started has no pid, and its stop() does nothing.
DesktopSession::~DesktopSession() {
    notifier_.stop();
    watcher_.stop();
    tray_host_.stop();
    window_manager_.stop();
    bus_.stop();
    xvfb_.stop();
}

// Gives an empty list when nothing was opened yet, since the file appears with the first call of
// the script.
std::vector<std::string> DesktopSession::opened_addresses() const {
    std::vector<std::string> lines;
    std::ifstream in(dir() / "opened.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Takes a single line: "registered abc" gives "abc", while any other line is used up and gives
// nullopt.
std::optional<std::string> DesktopSession::wait_for_registered_item(std::chrono::milliseconds timeout) {
    const auto line = watcher_.read_line(timeout);
    if (!line || !line->starts_with("registered ")) return std::nullopt;
    return line->substr(std::string("registered ").size());
}

// One deadline covers the whole search, so a stream of other lines cannot prolong it. Lines passed
// over are gone for wait_for_registered_item() as well, because both read the same pipe.
std::optional<std::string> DesktopSession::wait_for_watcher_line(std::string_view prefix,
                                                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return std::nullopt;
        auto line = watcher_.read_line(left);
        if (!line) return std::nullopt;
        if (line->starts_with(prefix)) return line;
    }
}

std::optional<std::string> DesktopSession::wait_for_notification(std::chrono::milliseconds timeout) {
    return notifier_.read_line(timeout);
}

testing_support::ProcessResult DesktopSession::run(const std::vector<std::string>& argv) const {
    // run_program does not search PATH; env does, with this desktop's PATH.
    std::vector<std::string> command{"/usr/bin/env"};
    command.insert(command.end(), argv.begin(), argv.end());
    return testing_support::run_program(command, env_);
}

// Takes every .log file directly in the session folder, including those a caller placed there
// through log(), such as the WebDriver's. The order is whatever the directory listing gives.
std::string DesktopSession::logs() const {
    std::ostringstream out;
    for (const auto& entry : fs::directory_iterator(dir())) {
        if (entry.path().extension() != ".log") continue;
        out << "---- " << entry.path().filename().string() << "\n" << testing_support::read_file(entry.path()) << "\n";
    }
    return out.str();
}

}  // namespace shell_testing
