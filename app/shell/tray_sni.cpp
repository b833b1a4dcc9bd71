// StatusNotifierItem (org.kde.StatusNotifierItem) and dbusmenu (com.canonical.dbusmenu)
// servers over GDBus. The menu's entries are numbered from 1 in the identity's order;
// 0 is the root.
#include "app/shell/tray_sni.hpp"

#include <unistd.h>

#include <string_view>

#include "app/shell/app_identity.hpp"

namespace shell {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr guint kMenuRevision = 1;

constexpr const char* kItemXml = R"XML(<node>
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

constexpr const char* kMenuXml = R"XML(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
    <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
  </interface>
</node>)XML";

constexpr int kEntryCount = static_cast<int>(identity::kTrayMenu.size());

bool is_entry(int id) { return id >= 1 && id <= kEntryCount; }
bool is_menu_node(int id) { return id == 0 || is_entry(id); }

std::string text(std::string_view view) { return std::string(view); }

// Pixmaps are ARGB32 in network byte order, one per icon size.
GVariant* pixmaps_of(const std::vector<GdkPixbuf*>& icons) {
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

bool wanted(GVariant* names, const char* name) {
    if (names == nullptr || g_variant_n_children(names) == 0) return true;
    for (gsize i = 0; i < g_variant_n_children(names); ++i) {
        const char* candidate = nullptr;
        g_variant_get_child(names, i, "&s", &candidate);
        if (g_strcmp0(candidate, name) == 0) return true;
    }
    return false;
}

GVariant* node_properties(int id, GVariant* names) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
        if (wanted(names, "children-display")) {
            g_variant_builder_add(&properties, "{sv}", "children-display", g_variant_new_string("submenu"));
        }
    } else {
        const auto& entry = identity::kTrayMenu[static_cast<size_t>(id - 1)];
        const std::string label = text(entry.label);
        if (wanted(names, "label")) g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(label.c_str()));
        if (wanted(names, "enabled")) g_variant_builder_add(&properties, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        if (wanted(names, "visible")) g_variant_builder_add(&properties, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&properties);
}

GVariant* node_layout(int id, int depth, GVariant* names) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0) {
        for (int child = 1; child <= kEntryCount; ++child) {
            g_variant_builder_add(&children, "v", node_layout(child, depth - 1, names));
        }
    }
    return g_variant_new("(i@a{sv}av)", id, node_properties(id, names), &children);
}

void return_invalid(GDBusMethodInvocation* invocation, const std::string& message) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", message.c_str());
}

GDBusInterfaceInfo* interface_info(const char* xml, const char* name) {
    // Parsed once; the node info stays alive for the whole run.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    return node != nullptr ? g_dbus_node_info_lookup_interface(node, name) : nullptr;
}

}  // namespace

SniTray::SniTray(GDBusConnection* bus, TrayMenu& menu, std::function<void()> on_left_click)
    : bus_(ref_object(bus)), menu_(menu), on_left_click_(std::move(on_left_click)) {}

std::expected<std::unique_ptr<SniTray>, std::string> SniTray::create(GDBusConnection* bus,
                                                                     const std::vector<GdkPixbuf*>& icons,
                                                                     TrayMenu& menu,
                                                                     std::function<void()> on_left_click) {
    static GDBusInterfaceInfo* item_info = interface_info(kItemXml, kItemInterface);
    static GDBusInterfaceInfo* menu_info = interface_info(kMenuXml, kMenuInterface);
    if (item_info == nullptr || menu_info == nullptr) return std::unexpected("the tray's D-Bus interfaces are invalid");

    std::unique_ptr<SniTray> tray(new SniTray(bus, menu, std::move(on_left_click)));
    tray->pixmaps_.reset(pixmaps_of(icons));

    static const GDBusInterfaceVTable item_vtable{on_item_call, on_item_property, nullptr, {}};
    static const GDBusInterfaceVTable menu_vtable{on_menu_call, on_menu_property, nullptr, {}};
    ErrorSlot error;
    tray->item_registration_ =
        g_dbus_connection_register_object(bus, kItemPath, item_info, &item_vtable, tray.get(), nullptr, error.out());
    if (tray->item_registration_ == 0) return std::unexpected("cannot export the tray icon: " + error.message());
    tray->menu_registration_ =
        g_dbus_connection_register_object(bus, kMenuPath, menu_info, &menu_vtable, tray.get(), nullptr, error.out());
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

void SniTray::on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    const std::string_view name = method;
    // Reply first: the handlers may run a nested loop (a popup menu).
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "Activate") {
        self->on_left_click_();
    } else if (name == "ContextMenu") {
        int x = 0;
        int y = 0;
        g_variant_get(parameters, "(ii)", &x, &y);
        self->menu_.popup_at(x, y);
    }
    // SecondaryActivate (middle click) and Scroll do nothing.
}

GVariant* SniTray::on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError** error, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    const std::string_view name = property;
    const std::string title = text(identity::kProductName);
    const std::string tooltip = text(identity::kTrayTooltip);
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string("zarvo-ai");
    if (name == "Title") return g_variant_new_string(title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return g_variant_ref(self->pixmaps_.get());
    if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName") {
        return g_variant_new_string("");
    }
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
    }
    if (name == "ToolTip") {
        return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                             tooltip.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);  // left click activates, it does not open the menu
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

void SniTray::on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<SniTray*>(data);
    const std::string_view name = method;
    if (name == "GetLayout") {
        gint32 parent = 0;
        gint32 depth = -1;
        GVariant* names_out = nullptr;
        g_variant_get(parameters, "(ii@as)", &parent, &depth, &names_out);
        const GVariantHandle names(names_out);
        if (!is_menu_node(parent)) {
            return_invalid(invocation, "no menu item " + std::to_string(parent));
            return;
        }
        GVariant* layout = node_layout(parent, depth, names.get());
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", kMenuRevision, layout));
    } else if (name == "GetGroupProperties") {
        GVariant* ids_out = nullptr;
        GVariant* names_out = nullptr;
        g_variant_get(parameters, "(@ai@as)", &ids_out, &names_out);
        const GVariantHandle ids(ids_out);
        const GVariantHandle names(names_out);
        GVariantBuilder result;
        g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
        const gsize count = g_variant_n_children(ids.get());
        for (int id = 0; id <= kEntryCount; ++id) {
            bool asked = count == 0;
            for (gsize i = 0; i < count && !asked; ++i) {
                gint32 candidate = 0;
                g_variant_get_child(ids.get(), i, "i", &candidate);
                asked = candidate == id;
            }
            if (asked) g_variant_builder_add(&result, "(i@a{sv})", id, node_properties(id, names.get()));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    } else if (name == "GetProperty") {
        gint32 id = 0;
        const char* property = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &property);
        GVariantHandle properties(is_menu_node(id) ? g_variant_ref_sink(node_properties(id, nullptr)) : nullptr);
        const GVariantHandle value(properties ? g_variant_lookup_value(properties.get(), property, nullptr) : nullptr);
        if (!value) {
            return_invalid(invocation, "no property " + std::string(property) + " on menu item " + std::to_string(id));
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@v)", g_variant_new_variant(value.get())));
    } else if (name == "Event") {
        gint32 id = 0;
        const char* event = nullptr;
        g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
        const bool clicked = is_entry(id) && g_strcmp0(event, "clicked") == 0;
        const std::string entry = clicked ? text(identity::kTrayMenu[static_cast<size_t>(id - 1)].id) : "";
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (clicked) self->menu_.chosen(entry);
    } else if (name == "EventGroup") {
        GVariantIter* events_out = nullptr;
        g_variant_get(parameters, "(a(isvu))", &events_out);
        const GVariantIterHandle events(events_out);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        std::vector<std::string> chosen;
        gint32 id = 0;
        const char* event = nullptr;
        while (g_variant_iter_loop(events.get(), "(i&svu)", &id, &event, nullptr, nullptr)) {
            if (!is_entry(id)) {
                g_variant_builder_add(&errors, "i", id);
            } else if (g_strcmp0(event, "clicked") == 0) {
                chosen.push_back(text(identity::kTrayMenu[static_cast<size_t>(id - 1)].id));
            }
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
        for (const auto& entry : chosen) self->menu_.chosen(entry);
    } else if (name == "AboutToShow") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
        GVariant* ids_out = nullptr;
        g_variant_get(parameters, "(@ai)", &ids_out);
        const GVariantHandle ids(ids_out);
        GVariantBuilder updates;
        GVariantBuilder errors;
        g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        for (gsize i = 0; i < g_variant_n_children(ids.get()); ++i) {
            gint32 id = 0;
            g_variant_get_child(ids.get(), i, "i", &id);
            if (!is_menu_node(id)) g_variant_builder_add(&errors, "i", id);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
    } else {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
}

GVariant* SniTray::on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                    GError** error, gpointer) {
    const std::string_view name = property;
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
}

}  // namespace shell
