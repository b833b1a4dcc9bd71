// Menu items are built from the identity's menu table, in its order.
#include "app/shell/tray/tray_menu.hpp"

#include <string>

#include "app/app_identity.hpp"

namespace shell {
namespace {

void on_item_activate(GtkMenuItem* item, gpointer menu) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "zarvo-entry-id"));
    if (id != nullptr) static_cast<const TrayMenu*>(menu)->chosen(id);
}

}  // namespace

TrayMenu::TrayMenu(MenuEntryHandler on_entry) : on_entry_(std::move(on_entry)) {
    menu_.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    // The information line is only read, never chosen; both stay hidden until it is set.
    information_item_ = gtk_menu_item_new_with_label("");
    gtk_widget_set_sensitive(information_item_, FALSE);
    gtk_widget_set_name(information_item_, "zarvo-tray-information");
    information_separator_ = gtk_separator_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), information_item_);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), information_separator_);
    for (const auto& entry : app::identity::kTrayMenu) {
        const std::string label(entry.label);
        GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
        g_object_set_data_full(G_OBJECT(item), "zarvo-entry-id", g_strndup(entry.id.data(), entry.id.size()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
        gtk_widget_show(item);
    }
}

void TrayMenu::set_information_line(std::optional<std::string> line) {
    if (line && line->empty()) line.reset();
    if (line == information_line_) return;
    information_line_ = std::move(line);
    ++revision_;
    // A label made without a mnemonic shows underscores as they are.
    gtk_menu_item_set_label(GTK_MENU_ITEM(information_item_), information_line_ ? information_line_->c_str() : "");
    gtk_widget_set_visible(information_item_, information_line_.has_value());
    gtk_widget_set_visible(information_separator_, information_line_.has_value());
}

TrayMenu::~TrayMenu() { gtk_widget_destroy(menu_.get()); }

void TrayMenu::popup(const GdkEvent* trigger) { gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), trigger); }

void TrayMenu::popup_at(int x, int y) {
    const GdkRectangle point{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu_.get()), gdk_get_default_root_window(), &point, GDK_GRAVITY_SOUTH_EAST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace shell
