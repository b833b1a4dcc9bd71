// The tray icon and its menu. A StatusNotifierItem is used while a watcher is on the
// session bus; otherwise (no watcher, no bus) an XEmbed status icon takes its place, and
// the two switch over when a watcher comes or goes. The icon shows the level of the
// default plan's quota.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/glib_handles.hpp"
#include "app/status/quota_status.hpp"
#include "app/shell/tray/tray_menu.hpp"
#include "app/shell/tray/tray_sni.hpp"
#include "app/shell/tray/tray_status_icon.hpp"

namespace shell {

struct TrayHandlers {
    std::function<void()> left_click;  // on release of the left button
    MenuEntryHandler menu_entry;      // `show` or `quit`
};

using TrayIconSizes = std::vector<GObjectHandle<GdkPixbuf>>;  // one image per size, largest last

// The normal icon at 20 % or more of the 5-hour quota (and for image plans), a badge under
// 20 %, another under 5 %, grey when used up or signed out.
enum class TrayLevel { Normal, Low, Critical, Empty };
inline constexpr std::size_t kTrayLevels = 4;
[[nodiscard]] TrayLevel tray_level(app::status::QuotaClass quota_class);

struct TrayIcons {
    TrayIconSizes normal;
    std::array<TrayIconSizes, kTrayLevels - 1> marked;  // Low, Critical, Empty
};

class Tray {
public:
    // The set-up step's tray part: builds the menu, then the icon. Without a normal icon
    // there is no tray icon, and that is not an error; a level without icons shows the
    // normal one.
    explicit Tray(TrayIcons icons, TrayHandlers handlers);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    [[nodiscard]] bool has_icon() const { return !icons_.normal.empty(); }
    // Whether a tray host shows the icon now (a watcher took the item, or a tray embedded
    // the status icon): only then can a hidden window be brought back from the tray.
    [[nodiscard]] bool is_shown() const;

    // The page's figures: the tooltip (absent: the plain title), the menu's information
    // line (absent: none) and the quota's level, on whichever icon is in use now or later.
    void set_status(const std::optional<std::string>& tooltip, const std::optional<std::string>& menu_line,
                    app::status::QuotaClass quota_class);
    [[nodiscard]] const std::string& tooltip() const { return tooltip_; }

private:
    void show_status_icon(bool visible);
    [[nodiscard]] const TrayIconSizes& shown_icons() const;
    static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);

    TrayIcons icons_;
    TrayLevel level_ = TrayLevel::Normal;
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
