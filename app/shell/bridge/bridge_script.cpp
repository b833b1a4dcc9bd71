// Script texts. Values are spliced in as JSON string literals, which are valid
// JavaScript string literals, so no value can break out of its quotes.
#include "app/shell/bridge/bridge_script.hpp"

#include <nlohmann/json.hpp>

#include "app/app_identity.hpp"

namespace shell {
namespace {

std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// The secret stays inside this closure: page code of other origins never sees it, and
// the references taken here keep working even if later code replaces the globals.
constexpr std::string_view kBridgeTemplate = R"JS((() => {
  "use strict";
  if (window.top !== window || window.location.origin !== ORIGIN) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[HANDLER];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const secret = SECRET;
  const asText = (error) =>
    typeof error === "string" ? error : String((error && error.message) || error);
  function invoke(command, args) {
    let message;
    try {
      message = stringify({ secret, command: String(command), args: args == null ? {} : args });
    } catch (error) {
      return Promise.reject(asText(error));
    }
    return post(message).then(
      (text) => {
        const envelope = parse(text);
        if (envelope.ok) return envelope.value;
        throw envelope.message;
      },
      (error) => { throw asText(error); });
  }
  Object.defineProperty(window, "__ZARVO_BRIDGE__", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

constexpr std::string_view kApiOriginTemplate = R"JS((() => {
  if (window.top !== window || window.location.origin !== ORIGIN) return;
  try { window.localStorage.setItem(KEY, VALUE); } catch (error) { console.warn(error); }
})();
)JS";

// The detail is a JSON text, which is a valid JavaScript expression.
constexpr std::string_view kPageEventTemplate = R"JS((() => {
  if (window.top !== window || window.location.origin !== ORIGIN) return;
  window.dispatchEvent(new CustomEvent(NAME, { detail: DETAIL }));
})();
)JS";

std::string fill(std::string_view pattern, std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string text(pattern);
    for (const auto& [name, value] : values) {
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

}  // namespace

std::string page_event_script(std::string_view name, std::string_view detail_json) {
    // Parsed and written again: whatever the caller passed, only JSON reaches the script.
    const auto detail = nlohmann::json::parse(detail_json, nullptr, /*allow_exceptions=*/false);
    return fill(kPageEventTemplate, {{"ORIGIN", js_string(app::identity::kPageOrigin)},
                                     {"NAME", js_string(name)},
                                     {"DETAIL", detail.is_discarded() ? "null" : detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}});
}

std::string bridge_script(std::string_view secret) {
    return fill(kBridgeTemplate, {{"ORIGIN", js_string(app::identity::kPageOrigin)},
                                  {"HANDLER", js_string(kBridgeHandlerName)},
                                  {"SECRET", js_string(secret)}});
}

std::string api_origin_script(std::string_view origin) {
    return fill(kApiOriginTemplate, {{"ORIGIN", js_string(app::identity::kPageOrigin)},
                                     {"KEY", js_string(app::identity::kApiOriginStorageKey)},
                                     {"VALUE", js_string(origin)}});
}

}  // namespace shell
