// The StatusNotifierItem's methods and properties, each a row of a table.
#include "app/shell/tray/tray_sni_item.hpp"

#include <array>
#include <string>

#include "app/app_identity.hpp"
#include "app/shell/tray/tray_sni_common.hpp"

namespace shell::sni {
namespace {

constexpr const char* kXml = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

struct ItemProperty {
    std::string_view name;
    GVariant* (*value)(const ItemTarget&);
};

const std::array<ItemProperty, 15> kItemProperties = {{
    {"Category", [](const ItemTarget&) { return g_variant_new_string("ApplicationStatus"); }},
    {"Id", [](const ItemTarget&) { return g_variant_new_string("zarvo-ai"); }},
    {"Title", [](const ItemTarget&) { return g_variant_new_string(std::string(app::identity::kProductName).c_str()); }},
    {"Status", [](const ItemTarget&) { return g_variant_new_string("Active"); }},
    {"WindowId", [](const ItemTarget&) { return g_variant_new_int32(0); }},
    {"IconName", [](const ItemTarget&) { return g_variant_new_string(""); }},
    {"IconPixmap", [](const ItemTarget& target) { return g_variant_ref(target.pixmaps.get()); }},
    {"OverlayIconName", [](const ItemTarget&) { return g_variant_new_string(""); }},
    {"OverlayIconPixmap", [](const ItemTarget&) { return no_pixmaps(); }},
    {"AttentionIconName", [](const ItemTarget&) { return g_variant_new_string(""); }},
    {"AttentionIconPixmap", [](const ItemTarget&) { return no_pixmaps(); }},
    {"AttentionMovieName", [](const ItemTarget&) { return g_variant_new_string(""); }},
    // The text goes in the title, which hosts show as it is; the description may be markup.
    {"ToolTip",
     [](const ItemTarget& target) {
         return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), target.tooltip.c_str(), "");
     }},
    // The left click activates; it does not open the menu.
    {"ItemIsMenu", [](const ItemTarget&) { return g_variant_new_boolean(FALSE); }},
    {"Menu", [](const ItemTarget&) { return g_variant_new_object_path(kMenuPath); }},
}};

struct ItemMethod {
    std::string_view name;
    void (*run)(ItemTarget&, GVariant* parameters);
};

// SecondaryActivate (middle click) and Scroll are accepted and do nothing.
const std::array<ItemMethod, 4> kItemMethods = {{
    {"Activate", [](ItemTarget& target, GVariant*) { target.on_left_click(); }},
    {"ContextMenu",
     [](ItemTarget& target, GVariant* parameters) {
         int x = 0;
         int y = 0;
         g_variant_get(parameters, "(ii)", &x, &y);
         target.menu.popup_at(x, y);
     }},
    {"SecondaryActivate", [](ItemTarget&, GVariant*) {}},
    {"Scroll", [](ItemTarget&, GVariant*) {}},
}};

}  // namespace

// Pixmaps are ARGB32 in network byte order, one per icon size.
GVariant* item_pixmaps(const std::vector<GdkPixbuf*>& icons) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    for (GdkPixbuf* icon : icons) {
        const GObjectHandle<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(icon, FALSE, 0, 0, 0));
        const int width = gdk_pixbuf_get_width(rgba.get());
        const int height = gdk_pixbuf_get_height(rgba.get());
        const int stride = gdk_pixbuf_get_rowstride(rgba.get());
        const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
        std::string argb(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, '\0');
        size_t out = 0;
        for (int y = 0; y < height; ++y) {
            const guchar* row = pixels + static_cast<ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                const guchar* px = row + x * 4;
                argb[out++] = static_cast<char>(px[3]);
                argb[out++] = static_cast<char>(px[0]);
                argb[out++] = static_cast<char>(px[1]);
                argb[out++] = static_cast<char>(px[2]);
            }
        }
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&list, "(ii@ay)", width, height, bytes);
    }
    return g_variant_ref_sink(g_variant_builder_end(&list));
}

GDBusInterfaceInfo* item_interface() {
    static GDBusInterfaceInfo* info = parse_interface(kXml, "org.kde.StatusNotifierItem");
    return info;
}

void item_call(ItemTarget& target, std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const ItemMethod* row = find_row<ItemMethod>(kItemMethods, method);
    if (row == nullptr) {
        return_unknown_method(invocation, std::string(method).c_str());
        return;
    }
    // Reply first: the handlers may run a nested loop (a popup menu).
    g_dbus_method_invocation_return_value(invocation, nullptr);
    row->run(target, parameters);
}

GVariant* item_property(const ItemTarget& target, std::string_view property, GError** error) {
    if (const ItemProperty* row = find_row<ItemProperty>(kItemProperties, property)) return row->value(target);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", std::string(property).c_str());
    return nullptr;
}

}  // namespace shell::sni
