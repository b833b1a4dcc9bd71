// GtkStatusIcon is deprecated in GTK 3 but is the only XEmbed tray client GTK offers;
// its use stays inside this file.
#include "app/shell/tray/tray_status_icon.hpp"

#include <string>

#include "app/app_identity.hpp"
#include "app/shell/glib_handles.hpp"

namespace shell {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

StatusIconTray::StatusIconTray(GdkPixbuf* icon, TrayMenu& menu, std::function<void()> on_left_click)
    : menu_(menu), on_left_click_(std::move(on_left_click)) {
    GtkStatusIcon* status_icon = gtk_status_icon_new_from_pixbuf(icon);
    const std::string tooltip(app::identity::kTrayTooltip);
    const std::string title(app::identity::kProductName);
    gtk_status_icon_set_tooltip_text(status_icon, tooltip.c_str());
    gtk_status_icon_set_title(status_icon, title.c_str());
    gtk_status_icon_set_name(status_icon, "zarvo-ai");
    // The left click acts on release; "activate" (emitted on press) is left alone.
    g_signal_connect(status_icon, "button-release-event", G_CALLBACK(on_button_release), this);
    g_signal_connect(status_icon, "popup-menu", G_CALLBACK(on_popup_menu), this);
    icon_.reset(G_OBJECT(status_icon));
}

StatusIconTray::~StatusIconTray() { gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_.get()), FALSE); }

bool StatusIconTray::is_embedded() const { return gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon_.get())) != FALSE; }

void StatusIconTray::set_visible(bool visible) { gtk_status_icon_set_visible(GTK_STATUS_ICON(icon_.get()), visible); }

void StatusIconTray::set_icon(GdkPixbuf* icon) { gtk_status_icon_set_from_pixbuf(GTK_STATUS_ICON(icon_.get()), icon); }

void StatusIconTray::set_tooltip(const std::string& tooltip) {
    gtk_status_icon_set_tooltip_text(GTK_STATUS_ICON(icon_.get()), tooltip.c_str());
}

gboolean StatusIconTray::on_button_release(GObject*, GdkEventButton* event, gpointer data) {
    if (event->button != GDK_BUTTON_PRIMARY) return FALSE;
    static_cast<StatusIconTray*>(data)->on_left_click_();
    return TRUE;
}

void StatusIconTray::on_popup_menu(GObject*, guint, guint, gpointer data) {
    const Handle<GdkEvent, gdk_event_free> current(gtk_get_current_event());
    static_cast<StatusIconTray*>(data)->menu_.popup(current.get());
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace shell
