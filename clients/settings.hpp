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

}  // namespace clients::settings
