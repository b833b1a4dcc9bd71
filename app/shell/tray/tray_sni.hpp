// The tray icon as a StatusNotifierItem exported on the session bus, with its menu as a
// com.canonical.dbusmenu object, registered with the desktop's StatusNotifierWatcher.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/glib_handles.hpp"
#include "app/shell/tray/tray_menu.hpp"
#include "app/shell/tray/tray_sni_item.hpp"

namespace shell {

class SniTray {
public:
    // Exports the item and the menu and takes a bus name of its own; `icons` become the
    // item's pixmaps. Registering with a watcher is a separate step.
    static std::expected<std::unique_ptr<SniTray>, std::string> create(GDBusConnection* bus,
                                                                       const std::vector<GdkPixbuf*>& icons,
                                                                       TrayMenu& menu,
                                                                       std::function<void()> on_left_click);
    ~SniTray();
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    // Asks the watcher to show the item; `done(true)` when it accepted.
    void register_with_watcher(std::function<void(bool)> done);

    [[nodiscard]] const std::string& bus_name() const { return bus_name_; }

    // Changes the icon's pixmaps (one per size) and tells the host (NewIcon).
    void set_icon(const std::vector<GdkPixbuf*>& icons);
    // Changes the tooltip and tells the host (NewToolTip).
    void set_tooltip(std::string tooltip);
    // Tells the host that the menu's layout changed (LayoutUpdated with its revision).
    void menu_layout_changed(unsigned revision);

private:
    SniTray(GDBusConnection* bus, TrayMenu& menu, std::function<void()> on_left_click);
    void emit(const char* path, const char* interface, const char* signal, GVariant* parameters);

    GObjectHandle<GDBusConnection> bus_;
    sni::ItemTarget item_;  // what the item's methods and properties act on
    std::string bus_name_;
    guint item_registration_ = 0;
    guint menu_registration_ = 0;
    GObjectHandle<GCancellable> pending_;
};

}  // namespace shell
