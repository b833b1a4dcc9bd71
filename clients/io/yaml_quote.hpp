// YAML text we write into other programs' files: one scalar quoted so that any text reads
// back as itself.
#pragma once

#include <string>
#include <string_view>

namespace clients::yaml_quote {

// A YAML double-quoted scalar holding `value`: backslash, quote, control characters and
// Unicode line breaks escaped, so any text reads back as itself.
[[nodiscard]] std::string yaml_double_quoted(std::string_view value);

}  // namespace clients::yaml_quote
