// Web context and view set-up: the page's storage, scheme and bridge, and the engine settings
// that keep a one-page app near the cost of an empty view (drawing path, caches).
#include "app/shell/page/page_view.hpp"

#include <time.h>

#include <array>
#include <cstdio>

#include "app/app_identity.hpp"
#include "app/shell/bridge/bridge_script.hpp"
#include "app/shell/page/navigation_policy.hpp"
#include "app/shell/page/page_scheme.hpp"
#include "app/shell/glib_handles.hpp"
#include "app/shell/page/render_device.hpp"

namespace shell {
namespace {

constexpr double kMemoryPollSeconds = 300;
using MemoryPressureSettingsHandle = Handle<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free>;

// Only editing and copying make sense in an app; navigation entries would lead away.
constexpr std::array kKeptMenuActions{
    WEBKIT_CONTEXT_MENU_ACTION_COPY,           WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,          WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,         WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,  WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,   WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD,
};

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    const GListHandle items(g_list_copy(webkit_context_menu_get_items(menu)));
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
        const auto action = webkit_context_menu_item_get_stock_action(item);
        bool keep = false;
        for (const auto kept : kKeptMenuActions) keep = keep || kept == action;
        if (!keep && !webkit_context_menu_item_is_separator(item)) webkit_context_menu_remove(menu, item);
    }
    // Separators alone make no menu.
    bool has_entry = false;
    for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        has_entry = has_entry || !webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(node->data));
    }
    return has_entry ? FALSE : TRUE;
}

// For start-up measurements: the moment the page's load ended, on the monotonic clock
// that a measuring script can read too.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer reported) {
    if (event != WEBKIT_LOAD_FINISHED || *static_cast<bool*>(reported)) return;
    *static_cast<bool*>(reported) = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "zarvo-ai: load-finished monotonic-ns=%lld\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

std::string user_folder(const char* base) {
    return std::string(base) + "/" + std::string(app::identity::kDataFolderName);
}

}  // namespace

std::string page_data_directory() { return user_folder(g_get_user_data_dir()); }
std::string page_cache_directory() { return user_folder(g_get_user_cache_dir()); }

PageView::PageView(const app::assets::AssetCatalogue& catalogue, PageBridge& bridge, const PageViewOptions& options) {
    const std::string data_dir = page_data_directory();
    const std::string cache_dir = page_cache_directory();
    GObjectHandle<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    // WebKit measures the web process's memory every 30 s by default, each time a walk of its
    // whole memory map: most of what the page costs while it waits hidden. One page's memory
    // grows slowly, so a measurement every few minutes still notices it.
    MemoryPressureSettingsHandle memory(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_poll_interval(memory.get(), kMemoryPollSeconds);
    context_.reset(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                                                   "memory-pressure-settings", memory.get(), nullptr)));
    // One page that never navigates: nothing to keep for going back, and the embedded files
    // are unpacked on request anyway, so the smallest caches serve it as well as a browser's.
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_spell_checking_enabled(context_.get(), FALSE);
    register_page_scheme(context_.get(), catalogue);

    if (options.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }

    GObjectHandle<WebKitUserContentManager> content(webkit_user_content_manager_new());
    bridge.attach(content.get(), options.api_origin);

    GObjectHandle<WebKitSettings> settings(webkit_settings_new());
    // The page's copy buttons fall back to the editing command when the async API fails.
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    // Without a GPU, accelerated drawing runs Mesa's software rasteriser in the web process:
    // about 50 MiB more and a slower start than WebKit's own non-accelerated drawing.
    if (!has_hardware_renderer()) {
        webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         content.get(), "settings", settings.get(), "is-controlled-by-automation",
                                         options.automation ? TRUE : FALSE, nullptr));
    install_navigation_policy(view_);
    g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    if (options.report_load) {
        static bool reported = false;
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), &reported);
    }
}

void PageView::load_index() {
    const std::string uri(app::identity::kPageIndexUri);
    webkit_web_view_load_uri(view_, uri.c_str());
}

void PageView::dispatch_event(std::string_view name, std::string_view detail_json) {
    const std::string script = page_event_script(name, detail_json);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void PageView::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    const Handle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    const std::string name(app::identity::kProductName);
    webkit_application_info_set_name(info.get(), name.c_str());
    webkit_application_info_set_version(info.get(), app::identity::kVersionMajor, app::identity::kVersionMinor,
                                        app::identity::kVersionMicro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

WebKitWebView* PageView::on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<PageView*>(data);
    // The program has one window: the session drives it; a second window is refused.
    if (self->handed_to_automation_) return nullptr;
    self->handed_to_automation_ = true;
    if (self->present_for_automation_) self->present_for_automation_();
    return self->view_;
}

}  // namespace shell
