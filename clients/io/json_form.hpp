// The one JSON text form written into other programs' files (two-space pretty form, keys
// ascending, UTF-8 unescaped, no final newline) and the lenient reader of such files:
// whole-line "//" comments tolerated, anything unreadable read as an empty object. Also
// the reading of a record the page may send either as an object or as an array.
#pragma once

#include <expected>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients::json_form {

// Pretty form with two-space indentation; `nlohmann::json` keeps objects sorted, so every
// object comes out in ascending byte order of its keys. Bytes that are not valid UTF-8
// are written as U+FFFD instead of failing the write.
[[nodiscard]] std::string render(const nlohmann::json& value);

// Strict JSON (no comments, no trailing commas); nullopt when the text is not JSON.
[[nodiscard]] std::optional<nlohmann::json> parse_strict(std::string_view text);

// Empty or blank text: an empty object. Else strict JSON; else JSON5; else the same text
// with every line that starts (after white space) with "//" blanked; else an empty object. The
// value is returned whatever its type. Invalid UTF-8 bytes are read as U+FFFD, so one
// stray byte does not throw away the rest of a user's file.
[[nodiscard]] nlohmann::json parse_lenient(std::string_view text);

// A client's own JSON file, read so that nothing of it is lost: a missing file gives
// `when_missing`, a blank one an empty object, anything else must read (as JSON or JSON5)
// as an object. Error, for a file that exists but cannot be read or is no object:
// "无法读取 {path}，为保护现有设置未做任何修改: {reason}".
[[nodiscard]] std::expected<nlohmann::json, std::string> read_user_object_file(
    const std::filesystem::path& path, const nlohmann::json& when_missing = nlohmann::json::object());

// Reads a client's JSON file as an object: a missing file gives `when_missing`, a file
// that exists but cannot be read is read as the text "{}", anything else goes through
// parse_lenient, and a value that is not an object is replaced by `when_missing`.
[[nodiscard]] nlohmann::json read_object_file(const std::filesystem::path& path,
                                              const nlohmann::json& when_missing = nlohmann::json::object());

// One member of a record: its name in the object form; its place in the array form is
// its place in the list.
struct RecordMember {
    std::string_view name;
    bool required = true;
};

// The members of a record given as an object (found by name, unknown ones ignored; a
// missing optional member is nullptr) or as an array of exactly as many elements, in
// order. Errors: "missing field `NAME`", "expected an array of N elements (A, B), found
// M", "expected an object or an array of N elements, found TYPE".
[[nodiscard]] std::expected<std::vector<const nlohmann::json*>, std::string> record_members(
    const nlohmann::json& value, std::initializer_list<RecordMember> members);
// The members point into `value`, so a temporary would leave them dangling.
std::expected<std::vector<const nlohmann::json*>, std::string> record_members(
    const nlohmann::json&& value, std::initializer_list<RecordMember> members) = delete;

}  // namespace clients::json_form
