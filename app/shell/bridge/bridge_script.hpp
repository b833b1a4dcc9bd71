// The scripts the shell injects into the app's top frame before the page's own scripts:
// the bridge global and, when asked for, the page's API origin override; and the one the
// shell runs later to tell the page of something the user did outside it.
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

// The event the page hears when the user clicked one of its desktop notifications; the
// detail is {"id": the notification's id}.
inline constexpr std::string_view kNotificationActivatedEvent = "zarvo:notification-activated";

// Dispatches a CustomEvent `name` with `detail_json` (a JSON text) on the page's window,
// only when the app's own page is loaded.
[[nodiscard]] std::string page_event_script(std::string_view name, std::string_view detail_json);

}  // namespace shell
