// What the tray and notification commands need from the desktop shell: the tray's tooltip
// and information line with the quota's level, and desktop notifications. The page decides what they say and
// when; the shell only shows the texts it is given, as plain text.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/status/quota_status.hpp"

namespace app {

class DesktopPresence {
public:
    virtual ~DesktopPresence() = default;
    // Absent (or blank) texts bring back the tray's plain title and a menu without the line;
    // `quota` picks the icon's level and is what `zarvo-ai status` reports.
    virtual std::expected<void, std::string> set_tray_status(const std::optional<std::string>& tooltip,
                                                             const std::optional<std::string>& menu_line,
                                                             const status::QuotaStatus& quota) = 0;
    // A notification with the same `id` as an earlier one replaces it on the desktop.
    virtual std::expected<void, std::string> show_notification(const std::string& id, const std::string& title,
                                                               const std::string& body) = 0;
    // The program is ending: takes down what would outlive it (the status file).
    virtual void withdraw() = 0;
};

}  // namespace app
