// Texts reach D-Bus and GTK only as valid UTF-8 (either would refuse anything else), and
// blank ones count as absent.
#include "app/shell/notifications/shell_presence.hpp"

#include <glib.h>

#include "app/shell/glib_handles.hpp"

namespace shell {
namespace {

std::string valid_text(const std::string& text) {
    const GCharHandle valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
    return valid.get();
}

std::optional<std::string> present_text(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string valid = valid_text(*text);
    if (valid.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return valid;
}

}  // namespace

std::expected<void, std::string> ShellPresence::set_tray_status(const std::optional<std::string>& tooltip,
                                                                const std::optional<std::string>& menu_line,
                                                                const app::status::QuotaStatus& quota) {
    if (tray_ == nullptr) return std::unexpected("the tray is not set up");
    tray_->set_status(present_text(tooltip), present_text(menu_line), quota.quota_class);
    app::status::QuotaStatus shown = quota;
    shown.text = valid_text(quota.text);
    // The tray has changed whatever happens to the file: without a runtime folder (or on a
    // full disk) status bars find no program, which is all they could be told.
    (void)status_file_.publish({std::move(shown), tray_->tooltip()});
    return {};
}

std::expected<void, std::string> ShellPresence::show_notification(const std::string& id, const std::string& title,
                                                                  const std::string& body) {
    auto shown_title = present_text(title);
    if (!shown_title) return std::unexpected("a notification needs a title");
    return notifier_.show(id, *shown_title, valid_text(body));
}

}  // namespace shell
