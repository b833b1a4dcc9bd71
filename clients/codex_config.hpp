// Reading Codex's config.toml, which the Codex injector, the image skill and the quick
// settings all edit. Two ways: leniently (a missing, unreadable or broken file starts
// empty) and strictly (a file that exists but cannot be understood is refused, so that
// the user's settings in it are never replaced by a rebuilt file).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <toml++/toml.h>

namespace clients::codex_config {

[[nodiscard]] toml::table read_leniently(const std::filesystem::path& path);

// A missing file is an empty table; an unreadable or unparsable one is the error, whose
// text says that nothing was changed.
[[nodiscard]] std::expected<toml::table, std::string> read_strictly(const std::filesystem::path& path);

}  // namespace clients::codex_config
