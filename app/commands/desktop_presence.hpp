// What the tray and notification commands need from the desktop shell: the tray's tooltip
// and information line, and desktop notifications. The page decides what they say and
// when; the shell only shows the texts it is given, as plain text.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace app {

class DesktopPresence {
public:
    virtual ~DesktopPresence() = default;
    // Absent (or blank) texts bring back the tray's plain title and a menu without the line.
    virtual std::expected<void, std::string> set_tray_status(const std::optional<std::string>& tooltip,
                                                             const std::optional<std::string>& menu_line) = 0;
    // A notification with the same `id` as an earlier one replaces it on the desktop.
    virtual std::expected<void, std::string> show_notification(const std::string& id, const std::string& title,
                                                               const std::string& body) = 0;
};

}  // namespace app
