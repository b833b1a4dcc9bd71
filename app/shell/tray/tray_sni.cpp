// Exporting the StatusNotifierItem and its dbusmenu over GDBus under a bus name of the
// process, and registering the item with the desktop's watcher. The two interfaces'
// methods and properties live in tray_sni_item and tray_sni_menu.
#include "app/shell/tray/tray_sni.hpp"

#include <unistd.h>

#include "app/app_identity.hpp"
#include "app/shell/tray/tray_sni_common.hpp"
#include "app/shell/tray/tray_sni_menu.hpp"

namespace shell {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

}  // namespace

SniTray::SniTray(GDBusConnection* bus, TrayMenu& menu, std::function<void()> on_left_click)
    : bus_(ref_object(bus)), item_{menu, std::move(on_left_click), nullptr, std::string(app::identity::kTrayTooltip)} {}

std::expected<std::unique_ptr<SniTray>, std::string> SniTray::create(GDBusConnection* bus,
                                                                     const std::vector<GdkPixbuf*>& icons,
                                                                     TrayMenu& menu,
                                                                     std::function<void()> on_left_click) {
    GDBusInterfaceInfo* item_info = sni::item_interface();
    GDBusInterfaceInfo* menu_info = sni::menu_interface();
    if (item_info == nullptr || menu_info == nullptr) return std::unexpected("the tray's D-Bus interfaces are invalid");

    std::unique_ptr<SniTray> tray(new SniTray(bus, menu, std::move(on_left_click)));
    tray->item_.pixmaps.reset(sni::item_pixmaps(icons));

    static const GDBusInterfaceVTable item_vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer self) {
            sni::item_call(static_cast<SniTray*>(self)->item_, method, parameters, invocation);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError** error,
           gpointer self) { return sni::item_property(static_cast<SniTray*>(self)->item_, property, error); },
        nullptr,
        {}};
    static const GDBusInterfaceVTable menu_vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer self) {
            sni::menu_call(static_cast<SniTray*>(self)->item_.menu, method, parameters, invocation);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError** error,
           gpointer) { return sni::menu_property(property, error); },
        nullptr,
        {}};
    ErrorSlot error;
    tray->item_registration_ = g_dbus_connection_register_object(bus, sni::kItemPath, item_info, &item_vtable,
                                                                 tray.get(), nullptr, error.out());
    if (tray->item_registration_ == 0) return std::unexpected("cannot export the tray icon: " + error.message());
    tray->menu_registration_ = g_dbus_connection_register_object(bus, sni::kMenuPath, menu_info, &menu_vtable,
                                                                 tray.get(), nullptr, error.out());
    if (tray->menu_registration_ == 0) return std::unexpected("cannot export the tray menu: " + error.message());

    // The customary name of an item: one per process and item.
    tray->bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    GVariantHandle reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", tray->bus_name_.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out()));
    if (!reply) return std::unexpected("cannot take the tray's bus name: " + error.message());
    guint32 result = 0;
    g_variant_get(reply.get(), "(u)", &result);
    if (result != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */) {
        return std::unexpected("the tray's bus name " + tray->bus_name_ + " is taken");
    }
    return tray;
}

SniTray::~SniTray() {
    if (pending_) g_cancellable_cancel(pending_.get());
    if (item_registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), item_registration_);
    if (menu_registration_ != 0) g_dbus_connection_unregister_object(bus_.get(), menu_registration_);
}

void SniTray::register_with_watcher(std::function<void(bool)> done) {
    if (pending_) g_cancellable_cancel(pending_.get());
    pending_.reset(g_cancellable_new());
    auto* callback = new std::function<void(bool)>(std::move(done));
    g_dbus_connection_call(
        bus_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, pending_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> finish(static_cast<std::function<void(bool)>*>(data));
            ErrorSlot error;
            GVariantHandle reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
            // A cancelled call means the tray is gone: nobody is left to tell.
            if (!reply && g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            (*finish)(reply != nullptr);
        },
        callback);
}

}  // namespace shell

namespace shell {

void SniTray::emit(const char* path, const char* interface, const char* signal, GVariant* parameters) {
    // Broadcast: hosts subscribe to the item's signals by its bus name.
    g_dbus_connection_emit_signal(bus_.get(), nullptr, path, interface, signal, parameters, nullptr);
}

void SniTray::set_icon(const std::vector<GdkPixbuf*>& icons) {
    item_.pixmaps.reset(sni::item_pixmaps(icons));
    emit(sni::kItemPath, "org.kde.StatusNotifierItem", "NewIcon", nullptr);
}

void SniTray::set_tooltip(std::string tooltip) {
    if (tooltip == item_.tooltip) return;
    item_.tooltip = std::move(tooltip);
    emit(sni::kItemPath, "org.kde.StatusNotifierItem", "NewToolTip", nullptr);
}

void SniTray::menu_layout_changed(unsigned revision) {
    emit(sni::kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated", g_variant_new("(ui)", revision, 0));
}

}  // namespace shell
