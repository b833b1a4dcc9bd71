// Whether the desktop has a program for an address scheme ("codex://"), as the opener would
// find it: the default application of `x-scheme-handler/<scheme>` from the user's and the
// system's mimeapps.list and desktop entries.
#pragma once

#include <string_view>

namespace clients::platform {

[[nodiscard]] bool has_scheme_handler(std::string_view scheme);

}  // namespace clients::platform
