// Codex's own state, apart from the provider set-up: the quick switch for the
// one-million-token context window in config.toml, and the repair that moves earlier
// threads and session files to the configured provider so they stay visible.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace clients::codex_state {

// The quick settings as the page sees them.
struct CodexQuickConfig {
    bool context_window_1m = false;
    std::int64_t auto_compact_limit = 900000;

    // Accepts {"context_window_1m": bool, "auto_compact_limit": integer} (both required,
    // other members ignored) and the array [bool, integer]. The limit must be a whole
    // number in the signed 64-bit range: 1.5, 1.0 and 2^63 are all refused.
    [[nodiscard]] static std::expected<CodexQuickConfig, std::string> from_json_value(const nlohmann::json& value);

    bool operator==(const CodexQuickConfig&) const = default;
};
void to_json(nlohmann::ordered_json& out, const CodexQuickConfig& config);

struct CodexRepairOutcome {
    bool success = true;
    std::string message;
    std::uint64_t rows = 0;   // thread rows moved to the provider
    std::uint64_t files = 0;  // session files rewritten
};
void to_json(nlohmann::ordered_json& out, const CodexRepairOutcome& outcome);

// Reads the switch from config.toml; defaults when the file is missing or unreadable.
[[nodiscard]] std::expected<CodexQuickConfig, std::string> load_codex_quick_config();

// Turns the switch on (window 1000000, compaction at 900000) or off (both keys removed)
// and rewrites config.toml. A config.toml that exists but cannot be read or is not TOML
// is never replaced: the save stops with an error and leaves the file as it was.
[[nodiscard]] std::expected<bool, std::string> save_codex_quick_config(const CodexQuickConfig& config);

// Labels every thread of state_5.sqlite and every session file directly inside
// `sessions` with the provider id of `brand_id` (default brand when absent).
[[nodiscard]] std::expected<CodexRepairOutcome, std::string> repair_codex_session_visibility(
    const std::optional<std::string>& brand_id);

// The first line of a session file labelled with `provider_id`, when it is a session_meta
// record (a JSON object whose `payload` object has or lacks `model_provider`) of another
// provider; nullopt when the line is not such a record or is labelled already.
[[nodiscard]] std::optional<std::string> relabelled_session_meta_line(std::string_view first_line,
                                                                       std::string_view provider_id);

// The same repair on an explicit Codex folder and provider id; never fails.
[[nodiscard]] CodexRepairOutcome repair_codex_dir(const std::filesystem::path& codex_dir, std::string_view provider_id);

}  // namespace clients::codex_state
