// A throw-away desktop for one shell test: Xvfb on a free display, a window manager
// (openbox), a session bus, optionally a tray host (trayer for XEmbed, or a small
// StatusNotifierWatcher) and a small notification service, a throw-away HOME, and a fake
// xdg-open that records what the program hands to the system browser.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/desktop/support/spawned_process.hpp"
#include "tests/support/test_support.hpp"

namespace shell_testing {

enum class TrayHost { None, XEmbed, StatusNotifierWatcher };

// The notification service on the session bus: none, or one that reads bodies as plain text
// or (like many desktops) as markup.
enum class NotificationService { None, PlainText, BodyMarkup };

struct SessionOptions {
    TrayHost tray = TrayHost::None;
    bool session_bus = true;
    Env extra_env = {};  // set for every program of the desktop, after the session's own
    NotificationService notifications = NotificationService::None;
};

class DesktopSession {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<DesktopSession>, std::string> start(const SessionOptions& options);
    ~DesktopSession();

    // The environment every program of this desktop runs with.
    [[nodiscard]] const Env& env() const { return env_; }
    [[nodiscard]] const fs::path& dir() const { return dir_.path(); }
    [[nodiscard]] fs::path home() const { return dir_.path() / "home"; }
    // The process table the desktop's programs read instead of the machine's (empty at first).
    [[nodiscard]] testing_support::FakeProcessTable processes() const { return testing_support::FakeProcessTable(dir_.path() / "proc"); }
    [[nodiscard]] fs::path log(const std::string& name) const { return dir_.path() / (name + ".log"); }

    // Addresses the program asked xdg-open to open, in order.
    [[nodiscard]] std::vector<std::string> opened_addresses() const;

    // The bus name of the tray item once the watcher has seen it register.
    [[nodiscard]] std::optional<std::string> wait_for_registered_item(std::chrono::milliseconds timeout);
    // The next line of the watcher that starts with `prefix` (e.g. "signal NewToolTip"); the
    // lines before it are passed over.
    [[nodiscard]] std::optional<std::string> wait_for_watcher_line(std::string_view prefix,
                                                                   std::chrono::milliseconds timeout);
    // The next notification the notification service received, as its JSON line.
    [[nodiscard]] std::optional<std::string> wait_for_notification(std::chrono::milliseconds timeout);

    // Runs an X or D-Bus tool on this desktop and returns its output.
    [[nodiscard]] testing_support::ProcessResult run(const std::vector<std::string>& argv) const;

    // Every log of the session's programs, for a failing test's message.
    [[nodiscard]] std::string logs() const;

private:
    DesktopSession() = default;
    testing_support::TempDir dir_;
    Env env_;
    SpawnedProcess xvfb_;
    SpawnedProcess bus_;
    SpawnedProcess window_manager_;
    SpawnedProcess tray_host_;
    SpawnedProcess watcher_;
    SpawnedProcess notifier_;
};

}  // namespace shell_testing
