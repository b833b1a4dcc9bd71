// GTK 3 window setup and operations.
#include "app/shell/window/main_window.hpp"

#include <gdk/gdkx.h>

#include "app/app_identity.hpp"

namespace shell {
namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    // A close request (the window manager's close, Alt+F4) never destroys the window.
    static_cast<MainWindow*>(self)->close_request();
    return TRUE;
}

}  // namespace

MainWindow::MainWindow(std::function<void()> quit) : quit_(std::move(quit)) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    const std::string title(app::identity::kWindowTitle);
    const std::string label(app::identity::kMainWindowLabel);
    gtk_window_set_title(window_, title.c_str());
    gtk_window_set_role(window_, label.c_str());
    gtk_widget_set_name(GTK_WIDGET(window_), label.c_str());
    gtk_window_set_default_size(window_, app::identity::kWindowWidth, app::identity::kWindowHeight);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window_, TRUE);

    // A title bar widget that is never shown makes GTK draw the frame itself (client-side
    // decorations): no system title bar, but the shadow and the resize edges stay.
    // gtk_window_set_decorated(FALSE) would lose both. A plain box rather than a header
    // bar, whose (empty) title would replace the window's.
    GtkWidget* hidden_titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_no_show_all(hidden_titlebar, TRUE);
    gtk_window_set_titlebar(window_, hidden_titlebar);

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    gtk_widget_add_events(GTK_WIDGET(window_), GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window_, "visibility-notify-event", G_CALLBACK(on_visibility), this);
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) self->minimize_pending_ = false;
    self->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
}

void MainWindow::close_request() {
    if (!tray_shown_ || tray_shown_()) {
        hide_window();
        return;
    }
    // Hidden with no tray icon, the window could not be reached again.
    minimize_pending_ = true;
    gtk_window_iconify(window_);
}

gboolean MainWindow::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    static_cast<MainWindow*>(data)->covered_ = event->state != GDK_VISIBILITY_UNOBSCURED;
    return FALSE;
}

void MainWindow::set_content(GtkWidget* content) {
    // The content's own minimum is the window's minimum (the frame comes on top of it).
    gtk_widget_set_size_request(content, app::identity::kWindowMinWidth, app::identity::kWindowMinHeight);
    gtk_container_add(GTK_CONTAINER(window_), content);
    gtk_widget_show(content);
}

MainWindow::~MainWindow() {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

guint32 MainWindow::activation_time() const {
    // Asked over D-Bus (the tray item, a second start) there is no input event; the window
    // manager takes a request without a time for focus stealing, so use the server's time.
    const guint32 event_time = gtk_get_current_event_time();
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    if (event_time != GDK_CURRENT_TIME || surface == nullptr || !GDK_IS_X11_WINDOW(surface)) return event_time;
    return gdk_x11_get_server_time(surface);
}

void MainWindow::present() {
    minimize_pending_ = false;
    if (has_saved_position_) gtk_window_move(window_, saved_x_, saved_y_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    gtk_window_present_with_time(window_, activation_time());
}

void MainWindow::hide_window() {
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
    // Shown again, the window comes back where it was rather than re-centred.
    gtk_window_get_position(window_, &saved_x_, &saved_y_);
    has_saved_position_ = true;
    gtk_widget_hide(GTK_WIDGET(window_));
}

bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE; }

bool MainWindow::in_front_of_user() const {
    if (!is_visible() || iconified_) return false;
    return gtk_window_is_active(window_) != FALSE || !covered_;
}

void MainWindow::toggle_visibility() {
    if (in_front_of_user()) {
        hide_window();
    } else {
        present();
    }
}

std::expected<void, std::string> MainWindow::check_deliverable() const {
    if (shutting_down_) return std::unexpected("the window cannot be reached: the application is shutting down");
    return {};
}

std::expected<void, std::string> MainWindow::minimize() {
    if (auto ok = check_deliverable(); !ok) return ok;
    minimize_pending_ = true;
    gtk_window_iconify(window_);
    return {};
}

std::expected<void, std::string> MainWindow::toggle_maximize() {
    if (auto ok = check_deliverable(); !ok) return ok;
    if (gtk_window_is_maximized(window_)) {
        gtk_window_unmaximize(window_);
    } else {
        gtk_window_maximize(window_);
    }
    return {};
}

std::expected<void, std::string> MainWindow::hide() {
    if (auto ok = check_deliverable(); !ok) return ok;
    close_request();
    return {};
}

std::expected<void, std::string> MainWindow::start_drag() {
    if (auto ok = check_deliverable(); !ok) return ok;
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_)) || iconified_ || minimize_pending_) {
        return std::unexpected("the window is not shown, so it cannot be moved");
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::unexpected("no pointer device to move the window with");
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The window manager moves the window with the pointer until the button is released.
    gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    return {};
}

void MainWindow::request_exit() {
    shutting_down_ = true;
    if (quit_) quit_();
}

}  // namespace shell
