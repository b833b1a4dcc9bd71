// The web view that shows the embedded page: its web context (persistent storage in the
// user's data folder, the page scheme, automation when asked for), its settings, the
// bridge and the navigation policy.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/assets/asset_catalogue.hpp"
#include "app/shell/bridge/page_bridge.hpp"
#include "app/shell/glib_handles.hpp"

namespace shell {

struct PageViewOptions {
    std::optional<std::string> api_origin;
    bool automation = false;
    bool report_load = false;
};

class PageView {
public:
    // `catalogue` and `bridge` must outlive the view.
    PageView(const app::assets::AssetCatalogue& catalogue, PageBridge& bridge, const PageViewOptions& options);
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // The view is owned by the window it is added to.
    [[nodiscard]] GtkWidget* widget() const { return GTK_WIDGET(view_); }

    // Called when an automation session (WebDriver) asks for the view to drive.
    void on_automation_view_requested(std::function<void()> present_window) { present_for_automation_ = std::move(present_window); }

    void load_index();

    // Tells the loaded page of something the user did outside it (see page_event_script).
    void dispatch_event(std::string_view name, std::string_view detail_json);

private:
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

    GObjectHandle<WebKitWebContext> context_;
    WebKitWebView* view_ = nullptr;
    bool handed_to_automation_ = false;
    std::function<void()> present_for_automation_;
};

// The folders that hold the page's local storage and caches.
[[nodiscard]] std::string page_data_directory();
[[nodiscard]] std::string page_cache_directory();

}  // namespace shell
