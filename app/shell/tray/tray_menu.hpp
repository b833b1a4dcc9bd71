// The tray's two-entry menu (`show`, `quit`) as a GTK menu, popped up by the XEmbed icon
// and by hosts that ask the StatusNotifierItem for a context menu; above the entries, while
// the page has set one, a disabled information line and a separator.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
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

    // Shows `line` (plain text) above the entries, or removes it when absent.
    void set_information_line(std::optional<std::string> line);
    [[nodiscard]] const std::optional<std::string>& information_line() const { return information_line_; }
    // Counts the changes of the menu's layout, for hosts that cache it (dbusmenu).
    [[nodiscard]] unsigned revision() const { return revision_; }

private:
    GObjectHandle<GtkWidget> menu_;  // our own reference, sunk from the floating one
    MenuEntryHandler on_entry_;
    GtkWidget* information_item_ = nullptr;  // owned by the menu
    GtkWidget* information_separator_ = nullptr;
    std::optional<std::string> information_line_;
    unsigned revision_ = 1;
};

}  // namespace shell
