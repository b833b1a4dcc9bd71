// The org.kde.StatusNotifierItem interface of the tray icon: its description, its
// properties (title, tooltip, pixmaps, menu path) and its methods (left click, context menu).
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/glib_handles.hpp"
#include "app/shell/tray/tray_menu.hpp"

namespace shell::sni {

// What the item's methods and properties act on.
struct ItemTarget {
    TrayMenu& menu;
    std::function<void()> on_left_click;
    GVariantHandle pixmaps;  // a(iiay)
    std::string tooltip;     // plain text, in the tooltip's title
};

[[nodiscard]] GDBusInterfaceInfo* item_interface();

// The icons as the item's pixmaps, a full reference.
[[nodiscard]] GVariant* item_pixmaps(const std::vector<GdkPixbuf*>& icons);

void item_call(ItemTarget& target, std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation);
[[nodiscard]] GVariant* item_property(const ItemTarget& target, std::string_view property, GError** error);

}  // namespace shell::sni
