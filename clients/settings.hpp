// Build-time settings of the core, in one place: addresses and identities that an
// operator may need to change without touching the logic that uses them.
#pragma once

#include <string_view>

namespace clients::settings {

// Download pages of the five clients, in catalogue order.
inline constexpr std::string_view kCodexDownloadPage = "https://openai.com/codex/";
inline constexpr std::string_view kClaudeDownloadPage = "https://claude.ai/download";
inline constexpr std::string_view kOpenCodeDownloadPage = "https://opencode.ai/";
inline constexpr std::string_view kHermesDownloadPage = "https://hermes-agent.nousresearch.com/";
inline constexpr std::string_view kOpenClawDownloadPage = "https://openclaw.ai/";

// Configuration injection.
// A gateway address that still names the service's retired public API host (anywhere in
// the text) is replaced by the local gateway below.
inline constexpr std::string_view kRetiredServiceHostFragment = "api-legacy.zarvo.ai";
inline constexpr std::string_view kLoopbackGatewayUrl = "http://127.0.0.1:3000/v1";
// Every API key the service issues starts with this six-character prefix.
inline constexpr std::string_view kServiceApiKeyPrefix = "zarvo-";
static_assert(kServiceApiKeyPrefix.size() == 6);
// OpenCode's published configuration schema, written as "$schema" of a new config file.
inline constexpr std::string_view kOpenCodeConfigSchemaUrl = "https://opencode.ai/config.json";

}  // namespace clients::settings
