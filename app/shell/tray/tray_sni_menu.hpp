// The com.canonical.dbusmenu interface of the tray menu: its description, its methods
// (layout, properties, click events) and its properties.
#pragma once

#include <gio/gio.h>

#include <string_view>

#include "app/shell/tray/tray_menu.hpp"

namespace shell::sni {

[[nodiscard]] GDBusInterfaceInfo* menu_interface();

void menu_call(TrayMenu& menu, std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation);
[[nodiscard]] GVariant* menu_property(std::string_view property, GError** error);

}  // namespace shell::sni
