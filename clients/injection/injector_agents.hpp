// Injectors of the agent-style clients: OpenCode (credential files, main and older-style
// configuration), Hermes (its flat YAML file and existing JSON variants) and ClawBot /
// OpenClaw (one merged openclaw.json). Each answers its step lines or one message.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/injection/injector_utils.hpp"

namespace clients::injector_agents {

using StepList = std::vector<std::string>;

[[nodiscard]] std::expected<StepList, std::string> inject_opencode(std::string_view gateway_url,
                                                                   std::string_view api_key,
                                                                   const std::optional<std::string>& brand_id,
                                                                   const std::optional<std::string>& brand_name,
                                                                   const std::vector<InjectedModelItem>& models);

[[nodiscard]] std::expected<StepList, std::string> inject_hermes(std::string_view gateway_url,
                                                                 std::string_view api_key,
                                                                 const std::optional<std::string>& brand_id,
                                                                 const std::optional<std::string>& brand_name,
                                                                 const std::vector<InjectedModelItem>& models);

[[nodiscard]] std::expected<StepList, std::string> inject_clawbot(std::string_view gateway_url,
                                                                  std::string_view api_key,
                                                                  const std::optional<std::string>& brand_id,
                                                                  const std::optional<std::string>& brand_name,
                                                                  const std::vector<InjectedModelItem>& models);

// A YAML double-quoted scalar holding `value`: backslash, quote, control characters and
// Unicode line breaks escaped, so any text reads back as itself.
[[nodiscard]] std::string yaml_double_quoted(std::string_view value);

}  // namespace clients::injector_agents
