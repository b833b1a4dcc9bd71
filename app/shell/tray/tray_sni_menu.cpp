// The tray menu as a com.canonical.dbusmenu object: a root (0) with the identity's entries
// numbered from 1 in their order, preceded while it is set by the information line and a
// separator (the next two ids); each method of the interface a row of a table.
#include "app/shell/tray/tray_sni_menu.hpp"

#include <array>
#include <string>
#include <vector>

#include "app/app_identity.hpp"
#include "app/shell/tray/tray_sni_common.hpp"

namespace shell::sni {
namespace {

constexpr const char* kXml = R"XML(<node>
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

constexpr int kEntryCount = static_cast<int>(app::identity::kTrayMenu.size());
// The information line and its separator, while the page has set a line.
constexpr int kInformationId = kEntryCount + 1;
constexpr int kSeparatorId = kEntryCount + 2;

bool is_entry(int id) { return id >= 1 && id <= kEntryCount; }
bool is_information(const TrayMenu& menu, int id) {
    return menu.information_line().has_value() && (id == kInformationId || id == kSeparatorId);
}
bool is_menu_node(const TrayMenu& menu, int id) { return id == 0 || is_entry(id) || is_information(menu, id); }

// The root's children in the order they are shown.
std::vector<int> children_of_root(const TrayMenu& menu) {
    std::vector<int> ids;
    if (menu.information_line()) ids = {kInformationId, kSeparatorId};
    for (int id = 1; id <= kEntryCount; ++id) ids.push_back(id);
    return ids;
}

// dbusmenu reads underscores as access-key marks; doubled, they show as themselves.
std::string plain_label(std::string_view text) {
    std::string label;
    for (const char c : text) {
        label += c;
        if (c == '_') label += '_';
    }
    return label;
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

GVariant* node_properties(const TrayMenu& menu, int id, GVariant* names) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    const auto add = [&](const char* name, GVariant* value) {
        if (wanted(names, name)) {
            g_variant_builder_add(&properties, "{sv}", name, value);
        } else {
            g_variant_unref(g_variant_ref_sink(value));
        }
    };
    if (id == 0) {
        add("children-display", g_variant_new_string("submenu"));
    } else if (id == kSeparatorId) {
        add("type", g_variant_new_string("separator"));
        add("visible", g_variant_new_boolean(TRUE));
    } else {
        const bool information = id == kInformationId;
        const std::string label = information
                                      ? plain_label(*menu.information_line())
                                      : std::string(app::identity::kTrayMenu[static_cast<size_t>(id - 1)].label);
        add("label", g_variant_new_string(label.c_str()));
        add("enabled", g_variant_new_boolean(information ? FALSE : TRUE));
        add("visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&properties);
}

GVariant* node_layout(const TrayMenu& menu, int id, int depth, GVariant* names) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0) {
        for (const int child : children_of_root(menu)) {
            g_variant_builder_add(&children, "v", node_layout(menu, child, depth - 1, names));
        }
    }
    return g_variant_new("(i@a{sv}av)", id, node_properties(menu, id, names), &children);
}

void on_get_layout(TrayMenu& menu, GVariant* parameters, GDBusMethodInvocation* invocation) {
    gint32 parent = 0;
    gint32 depth = -1;
    GVariant* names_out = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names_out);
    const GVariantHandle names(names_out);
    if (!is_menu_node(menu, parent)) {
        return_invalid(invocation, "no menu item " + std::to_string(parent));
        return;
    }
    GVariant* layout = node_layout(menu, parent, depth, names.get());
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u@(ia{sv}av))", static_cast<guint>(menu.revision()), layout));
}

void on_get_group_properties(TrayMenu& menu, GVariant* parameters, GDBusMethodInvocation* invocation) {
    GVariant* ids_out = nullptr;
    GVariant* names_out = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids_out, &names_out);
    const GVariantHandle ids(ids_out);
    const GVariantHandle names(names_out);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    const gsize count = g_variant_n_children(ids.get());
    std::vector<int> nodes{0};
    for (const int id : children_of_root(menu)) nodes.push_back(id);
    for (const int id : nodes) {
        bool asked = count == 0;
        for (gsize i = 0; i < count && !asked; ++i) {
            gint32 candidate = 0;
            g_variant_get_child(ids.get(), i, "i", &candidate);
            asked = candidate == id;
        }
        if (asked) g_variant_builder_add(&result, "(i@a{sv})", id, node_properties(menu, id, names.get()));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
}

void on_get_property(TrayMenu& menu, GVariant* parameters, GDBusMethodInvocation* invocation) {
    gint32 id = 0;
    const char* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    GVariantHandle properties(is_menu_node(menu, id) ? g_variant_ref_sink(node_properties(menu, id, nullptr)) : nullptr);
    const GVariantHandle value(properties ? g_variant_lookup_value(properties.get(), property, nullptr) : nullptr);
    if (!value) {
        return_invalid(invocation, "no property " + std::string(property) + " on menu item " + std::to_string(id));
        return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@v)", g_variant_new_variant(value.get())));
}

void on_event(TrayMenu& menu, GVariant* parameters, GDBusMethodInvocation* invocation) {
    gint32 id = 0;
    const char* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    const bool clicked = is_entry(id) && g_strcmp0(event, "clicked") == 0;
    const std::string entry = clicked ? std::string(app::identity::kTrayMenu[static_cast<size_t>(id - 1)].id) : "";
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (clicked) menu.chosen(entry);
}

void on_event_group(TrayMenu& menu, GVariant* parameters, GDBusMethodInvocation* invocation) {
    GVariantIter* events_out = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events_out);
    const GVariantIterHandle events(events_out);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    std::vector<std::string> chosen;
    gint32 id = 0;
    const char* event = nullptr;
    while (g_variant_iter_loop(events.get(), "(i&svu)", &id, &event, nullptr, nullptr)) {
        if (is_information(menu, id)) continue;  // the line is read, not chosen
        if (!is_entry(id)) {
            g_variant_builder_add(&errors, "i", id);
        } else if (g_strcmp0(event, "clicked") == 0) {
            chosen.push_back(std::string(app::identity::kTrayMenu[static_cast<size_t>(id - 1)].id));
        }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    for (const auto& entry : chosen) menu.chosen(entry);
}

void on_about_to_show(TrayMenu&, GVariant*, GDBusMethodInvocation* invocation) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
}

void on_about_to_show_group(TrayMenu& menu, GVariant* parameters, GDBusMethodInvocation* invocation) {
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
        if (!is_menu_node(menu, id)) g_variant_builder_add(&errors, "i", id);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
}

struct MenuMethod {
    std::string_view name;
    void (*run)(TrayMenu&, GVariant* parameters, GDBusMethodInvocation* invocation);
};

const std::array<MenuMethod, 7> kMenuMethods = {{
    {"GetLayout", on_get_layout},
    {"GetGroupProperties", on_get_group_properties},
    {"GetProperty", on_get_property},
    {"Event", on_event},
    {"EventGroup", on_event_group},
    {"AboutToShow", on_about_to_show},
    {"AboutToShowGroup", on_about_to_show_group},
}};

struct MenuProperty {
    std::string_view name;
    GVariant* (*value)();
};

const std::array<MenuProperty, 4> kMenuProperties = {{
    {"Version", [] { return g_variant_new_uint32(3); }},
    {"TextDirection", [] { return g_variant_new_string("ltr"); }},
    {"Status", [] { return g_variant_new_string("normal"); }},
    {"IconThemePath", [] { return g_variant_new_strv(nullptr, 0); }},
}};

}  // namespace

GDBusInterfaceInfo* menu_interface() {
    static GDBusInterfaceInfo* info = parse_interface(kXml, "com.canonical.dbusmenu");
    return info;
}

void menu_call(TrayMenu& menu, std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (const MenuMethod* row = find_row<MenuMethod>(kMenuMethods, method)) {
        row->run(menu, parameters, invocation);
    } else {
        return_unknown_method(invocation, std::string(method).c_str());
    }
}

GVariant* menu_property(std::string_view property, GError** error) {
    if (const MenuProperty* row = find_row<MenuProperty>(kMenuProperties, property)) return row->value();
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", std::string(property).c_str());
    return nullptr;
}

}  // namespace shell::sni
