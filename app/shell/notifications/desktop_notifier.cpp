// The notification service's calls (GetCapabilities, Notify) and signals (ActionInvoked,
// NotificationClosed). Calls wait on the UI thread with a short time-out, so a service that
// hangs delays one command by seconds at most.
#include "app/shell/notifications/desktop_notifier.hpp"

#include <string_view>

#include "app/app_identity.hpp"
#include "app/shell/session_bus.hpp"

namespace shell {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 3000;
// The name of the installed icon and desktop entry (packaging/zarvo-ai.desktop).
constexpr const char* kDesktopEntry = "zarvo-ai";

bool has_capability(GVariant* capabilities, std::string_view wanted) {
    GVariantIter iter;
    g_variant_iter_init(&iter, capabilities);
    const char* name = nullptr;
    while (g_variant_iter_next(&iter, "&s", &name)) {
        if (wanted == name) return true;
    }
    return false;
}

}  // namespace

DesktopNotifier::~DesktopNotifier() {
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

std::expected<void, std::string> DesktopNotifier::connect() {
    if (bus_) return {};
    if (!session_bus_announced()) return std::unexpected("desktop notifications need a session bus, and this desktop has none");
    ErrorSlot error;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus_) return std::unexpected("cannot reach the session bus: " + error.message());
    // The bus delivers these only from the current owner of the service's name, so no other
    // program can click our notifications for the user.
    subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), kService, kService, nullptr, kPath, nullptr,
                                                       G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    return {};
}

std::expected<void, std::string> DesktopNotifier::show(const std::string& id, const std::string& title,
                                                       const std::string& body) {
    if (auto connected = connect(); !connected) return connected;

    ErrorSlot error;
    const GVariantHandle capabilities(g_dbus_connection_call_sync(bus_.get(), kService, kPath, kService,
                                                                  "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
                                                                  error.out()));
    if (!capabilities) return std::unexpected("no desktop notification service answers: " + error.message());
    const GVariantHandle names(g_variant_get_child_value(capabilities.get(), 0));

    // A service with body markup would read "<b>" or "&amp;" in the body; the page's texts
    // are meant as they are written. The summary is plain text for every service.
    std::string shown_body = body;
    if (has_capability(names.get(), "body-markup")) {
        const GCharHandle escaped(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())));
        shown_body = escaped.get();
    }

    guint32 replaces = 0;
    for (const auto& [service_id, page_id] : shown_) {
        if (page_id == id) replaces = service_id;
    }

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", std::string(app::identity::kTrayMenu[0].label).c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));

    const std::string app_name(app::identity::kProductName);
    const GVariantHandle reply(g_dbus_connection_call_sync(
        bus_.get(), kService, kPath, kService, "Notify",
        g_variant_new("(susssasa{sv}i)", app_name.c_str(), replaces, kDesktopEntry, title.c_str(), shown_body.c_str(),
                      &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, error.out()));
    if (!reply) return std::unexpected("the desktop notification service refused the notification: " + error.message());
    guint32 service_id = 0;
    g_variant_get(reply.get(), "(u)", &service_id);
    if (replaces != 0) shown_.erase(replaces);
    shown_[service_id] = id;
    return {};
}

void DesktopNotifier::on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                                GVariant* parameters, gpointer data) {
    auto* self = static_cast<DesktopNotifier*>(data);
    const std::string_view name(signal);
    if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 service_id = 0;
        g_variant_get(parameters, "(uu)", &service_id, nullptr);
        self->shown_.erase(service_id);
    } else if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint32 service_id = 0;
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &service_id, &action);
        const auto shown = self->shown_.find(service_id);
        // Other programs' notifications share the service; only ours are answered.
        if (shown == self->shown_.end() || g_strcmp0(action, "default") != 0) return;
        const std::string id = shown->second;
        if (self->on_activated_) self->on_activated_(id);
    }
}

}  // namespace shell
