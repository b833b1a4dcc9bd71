// Injectors of the agent-style clients: OpenCode, Hermes and ClawBot / OpenClaw, one file
// each. Each answers its step lines or one message.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/injection/injector_utils.hpp"
#include "clients/io/yaml_quote.hpp"

namespace clients::injector_agents {

using StepList = std::vector<std::string>;

// Declares one entry point per client, all with the same parameters and result type, so a caller
// can choose between them without reshaping its data. The result is either the list of step lines
// or a single error text. In inject_opencode an empty model list means the built-in one, and
// `gateway_url` goes into the files exactly as given.
[[nodiscard]] std::expected<StepList, std::string> inject_opencode(std::string_view gateway_url,
                                                                   std::string_view api_key,
                                                                   const std::optional<std::string>& brand_id,
                                                                   const std::optional<std::string>& brand_name,
                                                                   const std::vector<InjectedModelItem>& models);

// `gateway_url` and `api_key` are neighbours of the same type, so swapped arguments still compile;
// check their order at the call.
[[nodiscard]] std::expected<StepList, std::string> inject_hermes(std::string_view gateway_url,
                                                                 std::string_view api_key,
                                                                 const std::optional<std::string>& brand_id,
                                                                 const std::optional<std::string>& brand_name,
                                                                 const std::vector<InjectedModelItem>& models);

// `brand_id` and `brand_name` share a type as well, id first; std::nullopt means "not given" and
// is distinct from an empty string.
[[nodiscard]] std::expected<StepList, std::string> inject_clawbot(std::string_view gateway_url,
                                                                  std::string_view api_key,
                                                                  const std::optional<std::string>& brand_id,
                                                                  const std::optional<std::string>& brand_name,
                                                                  const std::vector<InjectedModelItem>& models);

using yaml_quote::yaml_double_quoted;

}  // namespace clients::injector_agents
