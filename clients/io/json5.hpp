// JSON5, the configuration dialect some clients document for their own files (OpenClaw's
// openclaw.json; OpenCode's opencode.jsonc is its comment-and-trailing-comma subset),
// turned into strict JSON text so the one JSON library reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace clients::json5 {

// Strict JSON text with the same value, or nullopt when `text` is not JSON5 or holds a
// value JSON cannot carry (Infinity, NaN). Comments of both kinds, trailing commas,
// unquoted keys, single-quoted strings, hexadecimal and signed or dotted numbers, and the
// extra white space and escapes of JSON5 are accepted; strict JSON passes unchanged.
[[nodiscard]] std::optional<std::string> to_json(std::string_view text);

}  // namespace clients::json5
