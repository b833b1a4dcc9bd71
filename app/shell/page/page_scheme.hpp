// The custom URI scheme that serves the embedded page to the web view: registered as
// secure and CORS-enabled, answered only from the files inside the executable.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "app/assets/asset_catalogue.hpp"

namespace shell {

// `catalogue` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const app::assets::AssetCatalogue& catalogue);

// Finishes a request of the scheme with `status` and `body`; text types are marked UTF-8.
void answer_scheme_request(WebKitURISchemeRequest* request, unsigned status, std::string body,
                           const std::string& mime_type, bool is_text);

}  // namespace shell
