// The tray and notification commands' side of the desktop shell: hands the page's texts to
// the tray and the notifier, as plain and valid UTF-8 text.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/commands/desktop_presence.hpp"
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
                                                     const std::optional<std::string>& menu_line) override;
    std::expected<void, std::string> show_notification(const std::string& id, const std::string& title,
                                                       const std::string& body) override;

private:
    Tray* tray_ = nullptr;
    DesktopNotifier notifier_;
};

}  // namespace shell
