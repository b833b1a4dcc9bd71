// The one TOML text form we write into other programs' files, and its lenient reader.
// Form: a table's plain keys first, ascending; then each sub-table as a [a.b] section and
// each array of tables as [[a.b]] blocks, in ascending key order, depth first.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <toml++/toml.h>

namespace clients::toml_writer {

// Renders `table` in the pretty form. A section header is written only for a table with
// plain keys of its own or no keys at all (others are implied by their sub-sections).
// Arrays of plain values are spread one element per line, indented four spaces, with a
// trailing comma ("[]" when empty); arrays nested in them and tables inside arrays that
// also hold plain values are written inline. Strings are basic strings with TOML escapes.
// The text parses back to a table equal to `table`. Fails only on a value kind TOML has
// no notation for.
[[nodiscard]] std::expected<std::string, std::string> render(const toml::table& table);

// Parses TOML text; nullopt when it is not valid TOML. Invalid UTF-8 bytes are read as
// U+FFFD rather than rejecting the whole file.
[[nodiscard]] std::optional<toml::table> parse(std::string_view text);

}  // namespace clients::toml_writer
