// Keeps the main frame on the app: a navigation of the main frame to any other address
// is refused, and links the user follows to web or mail addresses go to the system's
// browser instead.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace shell {

// Whether a URI is part of the embedded app (zarvo://app/...).
[[nodiscard]] bool is_app_uri(std::string_view uri);

void install_navigation_policy(WebKitWebView* view);

}  // namespace shell
