// The XEmbed tray icon (GtkStatusIcon), for desktops whose tray has no
// StatusNotifierItem watcher: left click on release toggles, right click pops the menu.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "app/shell/tray/tray_menu.hpp"

namespace shell {

class StatusIconTray {
public:
    StatusIconTray(GdkPixbuf* icon, TrayMenu& menu, std::function<void()> on_left_click);
    ~StatusIconTray();
    StatusIconTray(const StatusIconTray&) = delete;
    StatusIconTray& operator=(const StatusIconTray&) = delete;

    void set_visible(bool visible);
    void set_icon(GdkPixbuf* icon);
    // Plain text; GTK shows it without reading markup.
    void set_tooltip(const std::string& tooltip);
    // Whether a tray has taken the icon in.
    [[nodiscard]] bool is_embedded() const;

private:
    static gboolean on_button_release(GObject*, GdkEventButton* event, gpointer self);
    static void on_popup_menu(GObject*, guint button, guint time, gpointer self);

    GObjectHandle<GObject> icon_;  // GtkStatusIcon
    TrayMenu& menu_;
    std::function<void()> on_left_click_;
};

}  // namespace shell
