// The one main window (label `main`): created from the fixed configuration, hidden (never
// destroyed) on a close request, or minimized while no tray icon could bring it back, and
// controlled by the tray and the window commands.
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <string>

#include "app/commands/window_control.hpp"

namespace shell {

class MainWindow final : public app::WindowControl {
public:
    // `quit` asks the event loop to end with status 0.
    explicit MainWindow(std::function<void()> quit);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    [[nodiscard]] GtkWindow* gtk_window() const { return window_; }

    // Places the web view; the view's minimum size is the window's minimum.
    void set_content(GtkWidget* content);

    // Asked on every close request: while it answers false (no tray icon is shown), the
    // window is minimized instead of hidden, so that the user can still reach it.
    void set_tray_shown(std::function<bool()> tray_shown) { tray_shown_ = std::move(tray_shown); }
    // The close request of the window manager and of the page's close button.
    void close_request();

    // Show, un-minimize and focus, in this order (the tray's and the menu's "show").
    void present();
    void hide_window();
    [[nodiscard]] bool is_visible() const;
    // Whether the user can see and use the window now: shown, not minimized, and either
    // focused or not covered by other windows. GTK counts a minimized window as visible.
    [[nodiscard]] bool in_front_of_user() const;
    // The tray's left click: hide when in front of the user, else present.
    void toggle_visibility();

    // From here on, requests to the window are refused: the event loop is ending.
    void mark_shutting_down() { shutting_down_ = true; }

    // app::WindowControl (the page's window commands).
    std::expected<void, std::string> minimize() override;
    std::expected<void, std::string> toggle_maximize() override;
    std::expected<void, std::string> hide() override;
    std::expected<void, std::string> start_drag() override;
    void request_exit() override;

private:
    std::expected<void, std::string> check_deliverable() const;
    [[nodiscard]] guint32 activation_time() const;
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self);

    GtkWindow* window_ = nullptr;
    std::function<void()> quit_;
    std::function<bool()> tray_shown_;
    bool shutting_down_ = false;
    bool iconified_ = false;
    bool covered_ = false;          // at least partly obscured by other windows
    bool minimize_pending_ = false;  // asked of the window manager, not yet reported
    bool has_saved_position_ = false;
    int saved_x_ = 0;
    int saved_y_ = 0;
};

}  // namespace shell
