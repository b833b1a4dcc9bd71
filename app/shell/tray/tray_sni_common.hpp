// What the StatusNotifierItem and its dbusmenu share: the object paths, parsing an
// interface description once, and the lookup of a method or property handler by name.
#pragma once

#include <gio/gio.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace shell::sni {

inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

// The interface `name` of the introspection `xml`; parsed once, alive for the whole run.
inline GDBusInterfaceInfo* parse_interface(const char* xml, const char* name) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    return node != nullptr ? g_dbus_node_info_lookup_interface(node, name) : nullptr;
}

// The row named `name` of a handler table, or null.
template <class Row>
const Row* find_row(std::span<const Row> rows, std::string_view name) {
    auto found = std::ranges::find(rows, name, &Row::name);
    return found == rows.end() ? nullptr : &*found;
}

inline void return_invalid(GDBusMethodInvocation* invocation, const std::string& message) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs", message.c_str());
}

inline void return_unknown_method(GDBusMethodInvocation* invocation, const char* method) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

}  // namespace shell::sni
