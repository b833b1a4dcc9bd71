// The tray icon and its menu. A StatusNotifierItem is used while a watcher is on the
// session bus; otherwise (no watcher, no bus) an XEmbed status icon takes its place, and
// the two switch over when a watcher comes or goes.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/glib_handles.hpp"
#include "app/shell/tray/tray_menu.hpp"
#include "app/shell/tray/tray_sni.hpp"
#include "app/shell/tray/tray_status_icon.hpp"

namespace shell {

struct TrayHandlers {
    std::function<void()> left_click;  // on release of the left button
    MenuEntryHandler menu_entry;      // `show` or `quit`
};

class Tray {
public:
    // The set-up step's tray part: builds the menu, then the icon from `icons` (largest
    // last). Without icons there is no tray icon, and that is not an error.
    explicit Tray(std::vector<GObjectHandle<GdkPixbuf>> icons, TrayHandlers handlers);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    [[nodiscard]] bool has_icon() const { return !icons_.empty(); }
    // Whether a tray host shows the icon now (a watcher took the item, or a tray embedded
    // the status icon): only then can a hidden window be brought back from the tray.
    [[nodiscard]] bool is_shown() const;

    // The page's figures: the tooltip (absent: the plain title) and the menu's information
    // line (absent: none), on whichever icon is in use now or later.
    void set_status(const std::optional<std::string>& tooltip, const std::optional<std::string>& menu_line);

private:
    void show_status_icon(bool visible);
    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);

    std::vector<GObjectHandle<GdkPixbuf>> icons_;
    TrayHandlers handlers_;
    std::unique_ptr<TrayMenu> menu_;
    std::string tooltip_;
    std::unique_ptr<StatusIconTray> status_icon_;
    std::unique_ptr<SniTray> sni_;
    GObjectHandle<GDBusConnection> bus_;
    guint watch_ = 0;
    bool sni_shown_ = false;
};

}  // namespace shell
