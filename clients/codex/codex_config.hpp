// Codex's folder in the home directory, reading its config.toml (which the Codex injector,
// the image skill and the quick settings all edit), and the image skill's edits of it.
// Two ways of reading: leniently (a missing, unreadable or broken file starts
// empty) and strictly (a file that exists but cannot be understood is refused, so that
// the user's settings in it are never replaced by a rebuilt file).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <toml++/toml.h>

namespace clients::codex_config {

// ~/.codex, created with its missing ancestors when it is not there yet.
// Errors: the no-home message, or "创建 .codex 目录失败: {system text}".
[[nodiscard]] std::expected<std::filesystem::path, std::string> ensure_codex_dir();

[[nodiscard]] toml::table read_leniently(const std::filesystem::path& path);

// A missing file is an empty table; an unreadable or unparsable one is the error, whose
// text says that nothing was changed.
[[nodiscard]] std::expected<toml::table, std::string> read_strictly(const std::filesystem::path& path);

// The [[skills.config]] record of the image skill pointing at `skill_markdown_path`,
// enabled: an existing record of the current or the older package is updated in place,
// else one is added. A "skills" or "config" key of another kind is left alone.
void mount_image_skill(toml::table& config, const std::string& skill_markdown_path);

// An image model configured as Codex's chat model breaks every conversation: it is
// replaced by `default_text_model` (trimmed, when not an image model), else by the first
// text model of the file model_catalog_json names, else removed so that Codex falls back
// to the provider's default. The step line of what was done; nullopt when nothing was.
[[nodiscard]] std::optional<std::string> guard_chat_model(toml::table& config,
                                                          const std::optional<std::string>& default_text_model);

// [shell_environment_policy.set]: the image key and address always; OPENAI_API_KEY and
// OPENAI_BASE_URL only where the user has none; the older package's names removed.
void set_image_environment(toml::table& config, std::string_view gateway_url, std::string_view api_key);

// Removes the package's mount records and the older package's environment names; the
// image key and address stay for other tools that use them.
void unmount_image_skill(toml::table& config);

}  // namespace clients::codex_config
