// The tray and notification commands' side of the desktop shell: hands the page's texts to
// the tray and the notifier, as plain and valid UTF-8 text, and keeps the status file that
// `zarvo-ai status` reads in step with the tray.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/commands/desktop_presence.hpp"
#include "app/status/status_file.hpp"
#include "app/shell/notifications/desktop_notifier.hpp"
#include "app/shell/tray/tray.hpp"

namespace shell {

class ShellPresence final : public app::DesktopPresence {
public:
    // `on_notification_activated(id)` runs when the user clicks one of the notifications.
    explicit ShellPresence(DesktopNotifier::ActivatedHandler on_notification_activated)
        : notifier_(std::move(on_notification_activated)) {}

    // The tray once the set-up step has made it; null again before it goes away.
    void attach_tray(Tray* tray) { tray_ = tray; }

    std::expected<void, std::string> set_tray_status(const std::optional<std::string>& tooltip,
                                                     const std::optional<std::string>& menu_line,
                                                     const app::status::QuotaStatus& quota) override;
    std::expected<void, std::string> show_notification(const std::string& id, const std::string& title,
                                                       const std::string& body) override;
    void withdraw() override { status_file_.withdraw(); }

private:
    Tray* tray_ = nullptr;
    DesktopNotifier notifier_;
    app::status::StatusFile status_file_;
};

}  // namespace shell
