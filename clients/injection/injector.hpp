// Configuration injection: the entry operation that points one client at the gateway,
// and the Codex and Claude Desktop injectors (one file each). Each answers the ordered
// step lines shown to the user, or one message; the other clients' injectors are in
// injector_agents.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/injection/injector_utils.hpp"

namespace clients::injector {

using StepList = std::vector<std::string>;

// The gateway URL actually written: the loopback gateway when the given URL names the
// retired service host anywhere or is blank, else the URL trimmed.
[[nodiscard]] std::string effective_gateway_url(std::string_view gateway_url);

// Writes the gateway, key and plan models into the files of client `client_id` ("codex",
// "claude", "opencode", "hermes", "clawbot" or "openclaw"). Image models are dropped
// from `models`; no list or an empty one means the built-in four.
[[nodiscard]] std::expected<StepList, std::string> inject_client_configuration(
    std::string_view client_id, std::string_view gateway_url, std::string_view api_key,
    const std::optional<std::string>& brand_id, const std::optional<std::string>& brand_name,
    const std::optional<std::vector<InjectedModelItem>>& models);

// ~/.codex: the model catalog file, config.toml and auth.json, in this order.
[[nodiscard]] std::expected<StepList, std::string> inject_codex(std::string_view gateway_url,
                                                                std::string_view api_key,
                                                                const std::optional<std::string>& brand_id,
                                                                const std::optional<std::string>& brand_name,
                                                                const std::vector<InjectedModelItem>& models);

// Claude Desktop's claude_desktop_config.json: backed up and rewritten on every call.
[[nodiscard]] std::expected<StepList, std::string> inject_claude(std::string_view gateway_url,
                                                                 std::string_view api_key);

}  // namespace clients::injector
