// The tray's two-entry menu (`show`, `quit`) as a GTK menu, popped up by the XEmbed icon
// and by hosts that ask the StatusNotifierItem for a context menu.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "app/shell/glib_handles.hpp"

namespace shell {

using MenuEntryHandler = std::function<void(std::string_view entry_id)>;

class TrayMenu {
public:
    explicit TrayMenu(MenuEntryHandler on_entry);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // Pops the menu up at the pointer, for the event being handled (may be null).
    void popup(const GdkEvent* trigger);
    // Pops the menu up at a point of the screen (a tray host's request over D-Bus).
    void popup_at(int x, int y);
    void chosen(std::string_view entry_id) const { on_entry_(entry_id); }

private:
    GObjectHandle<GtkWidget> menu_;  // our own reference, sunk from the floating one
    MenuEntryHandler on_entry_;
};

}  // namespace shell
