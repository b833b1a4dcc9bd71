// WebKitGTK's navigation decision does not say which frame navigates, but its response
// decision does: outside navigations are refused there for the main frame, before the
// new document could replace the app. Link clicks are caught earlier, at the navigation
// decision, and handed to the system browser.
#include "app/shell/page/navigation_policy.hpp"

#include <string>

#include "app/app_identity.hpp"
#include "app/shell/page/system_opener.hpp"

namespace shell {
namespace {

bool followed_by_user(WebKitNavigationAction* action) {
    return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
           webkit_navigation_action_is_user_gesture(action);
}

const char* request_uri(WebKitURIRequest* request) {
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    return uri != nullptr ? uri : "";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const std::string uri = request_uri(webkit_navigation_action_get_request(action));
            const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
            if (is_app_uri(uri) && !new_window) return FALSE;  // WebKit's default: go ahead
            // The program has exactly one window: new-window requests never open one.
            if ((new_window || followed_by_user(action)) && is_openable_address(uri)) {
                webkit_policy_decision_ignore(decision);
                (void)open_in_system_browser(uri);
                return TRUE;
            }
            if (new_window) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;  // may be a sub-frame; the main frame is checked at its response
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
            if (is_app_uri(request_uri(webkit_response_policy_decision_get_request(response)))) return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// window.open() reaches the shell as a request for a new view rather than as a
// new-window decision: no view is made; a web address goes to the browser instead.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const std::string uri = request_uri(webkit_navigation_action_get_request(action));
    if (is_openable_address(uri)) (void)open_in_system_browser(uri);
    return nullptr;
}

// A refused main-frame load must not leave WebKit's error page in place of the app.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError*, gpointer) {
    return failing_uri != nullptr && !is_app_uri(failing_uri);
}

}  // namespace

bool is_app_uri(std::string_view uri) {
    const std::string_view origin = app::identity::kPageOrigin;
    return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/' ||
                                       uri[origin.size()] == '?' || uri[origin.size()] == '#');
}

void install_navigation_policy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace shell
