// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications): shown with the program's name and icon, the body
// escaped where the service would read it as markup, and a click on one (its default
// action) reported with the id the page gave it.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <map>
#include <string>

#include "app/shell/glib_handles.hpp"

namespace shell {

class DesktopNotifier {
public:
    using ActivatedHandler = std::function<void(const std::string& id)>;

    explicit DesktopNotifier(ActivatedHandler on_activated) : on_activated_(std::move(on_activated)) {}
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Shows a notification; one with the id of a notification still on screen replaces it.
    // Fails when there is no session bus or no notification service answers.
    [[nodiscard]] std::expected<void, std::string> show(const std::string& id, const std::string& title,
                                                        const std::string& body);

private:
    std::expected<void, std::string> connect();
    static void on_signal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                          const gchar* signal, GVariant* parameters, gpointer self);

    ActivatedHandler on_activated_;
    GObjectHandle<GDBusConnection> bus_;
    guint subscription_ = 0;
    std::map<guint32, std::string> shown_;  // the service's id -> the page's id, while on screen
};

}  // namespace shell
