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

// The publisher's Ed25519 public key (32 bytes, hex) that installer images must be signed
// with before they are opened. Releases build with the real publisher key:
//   -DZARVO_INSTALLER_PUBLIC_KEY_HEX=\"<64 hex digits>\"
// The default below is a real key whose private half was never kept, so until the
// publisher's key is set no image verifies.
#if defined(ZARVO_INSTALLER_PUBLIC_KEY_HEX)
inline constexpr std::string_view kInstallerPublisherKeyHex = ZARVO_INSTALLER_PUBLIC_KEY_HEX;
#else
inline constexpr std::string_view kInstallerPublisherKeyHex =
    "91a0e504e09fe04d278a4f03491e6eb76aed6832a2bb855168343fda24408f71";
#endif

// In development and test builds this environment variable, when set, replaces the
// built-in key (same hex form), so tests can sign images with a key pair of their own.
// Release builds define ZARVO_RELEASE_BUILD, and then only the built-in key counts.
inline constexpr std::string_view kInstallerKeyOverrideVariable = "ZARVO_INSTALLER_PUBLIC_KEY";
#if defined(ZARVO_RELEASE_BUILD)
inline constexpr bool kDevelopmentOverridesAllowed = false;
#else
inline constexpr bool kDevelopmentOverridesAllowed = true;
#endif
inline constexpr bool kInstallerKeyOverrideAllowed = kDevelopmentOverridesAllowed;

// In development and test builds this environment variable, when set to an absolute
// folder, replaces /proc as the process table that detection reads and stops act on, so
// tests see a table of their own instead of whatever else runs on the machine. Release
// builds always read /proc.
inline constexpr std::string_view kProcessTableOverrideVariable = "ZARVO_PROC_ROOT";
inline constexpr bool kProcessTableOverrideAllowed = kDevelopmentOverridesAllowed;

// Names our folder under the user's cache folder (private copies of installer images).
inline constexpr std::string_view kCacheFolderName = "zarvo-ai";

// Configuration injection.
// A gateway address that still names the service's retired public API host (anywhere in
// the text) is replaced by the local gateway below.
inline constexpr std::string_view kRetiredServiceHostFragment = "legacy-api.zarvo.ai";
inline constexpr std::string_view kLoopbackGatewayUrl = "http://127.0.0.1:3000/v1";
// Every API key the service issues starts with this six-character prefix.
inline constexpr std::string_view kServiceApiKeyPrefix = "sk-zv-";
static_assert(kServiceApiKeyPrefix.size() == 6);
// OpenCode's published configuration schema, written as "$schema" of a new config file.
inline constexpr std::string_view kOpenCodeConfigSchemaUrl = "https://opencode.ai/config.json";

// The image skill package: its directory name inside a client's skills root, and the
// one an older release used, which install and removal clean up.
inline constexpr std::string_view kSkillDirName = "ai-image-generator";
inline constexpr std::string_view kLegacySkillDirName = "zarvo-image";

}  // namespace clients::settings
