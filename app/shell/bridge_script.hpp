// The scripts the shell injects into the app's top frame before the page's own scripts:
// the bridge global and, when asked for, the page's API origin override.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Name of the script-message handler the bridge script posts to.
inline constexpr std::string_view kBridgeHandlerName = "zarvoBridge";

// Defines window.__ZARVO_BRIDGE__ = { invoke(command, args) } whose promise resolves
// with the command's JSON reply or rejects with its message text.
[[nodiscard]] std::string bridge_script(std::string_view secret);

// Stores the origin override under the page's local-storage key.
[[nodiscard]] std::string api_origin_script(std::string_view origin);

}  // namespace shell
