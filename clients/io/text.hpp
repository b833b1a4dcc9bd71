// Small text helpers shared by the core: lossy UTF-8 decoding, trimming, case folding,
// and line splitting of tool output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

// Replaces each invalid UTF-8 sequence with U+FFFD (maximal-subpart rule), so the result
// is always valid UTF-8.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// A path as text for the page: its bytes decoded with utf8_lossy.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

// Trims ASCII and Unicode white space (as Rust's str::trim does for the common cases).
[[nodiscard]] std::string_view trim(std::string_view text);

// ASCII-only lower case; other bytes are kept, which is what path and keyword matching need.
[[nodiscard]] std::string ascii_lower(std::string_view text);

// Splits at line feeds, drops a carriage return before each line feed, trims every line.
// A final line feed does not produce an empty last line.
[[nodiscard]] std::vector<std::string> trimmed_lines(std::string_view text);

}  // namespace clients
