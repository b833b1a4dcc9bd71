// The custom URI scheme that serves the embedded page to the web view: registered as
// secure and CORS-enabled, answered only from the files inside the executable.
#pragma once

#include <webkit2/webkit2.h>

#include "app/assets/asset_catalogue.hpp"

namespace shell {

// `catalogue` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const app::assets::AssetCatalogue& catalogue);

}  // namespace shell
