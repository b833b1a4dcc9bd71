// Codex's folder in the home directory, and reading its config.toml, which the Codex
// injector, the image skill and the quick settings all edit. Two ways of reading: leniently (a missing, unreadable or broken file starts
// empty) and strictly (a file that exists but cannot be understood is refused, so that
// the user's settings in it are never replaced by a rebuilt file).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <toml++/toml.h>

namespace clients::codex_config {

// ~/.codex, created with its missing ancestors when it is not there yet.
// Errors: the no-home message, or "创建 .codex 目录失败: {system text}".
[[nodiscard]] std::expected<std::filesystem::path, std::string> ensure_codex_dir();

[[nodiscard]] toml::table read_leniently(const std::filesystem::path& path);

// A missing file is an empty table; an unreadable or unparsable one is the error, whose
// text says that nothing was changed.
[[nodiscard]] std::expected<toml::table, std::string> read_strictly(const std::filesystem::path& path);

}  // namespace clients::codex_config
