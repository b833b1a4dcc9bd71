// TOML rendering by hand, so the output form is exactly ours and not the library's.
#include "clients/io/toml_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

#include "clients/io/text.hpp"

namespace clients::toml_writer {
namespace {

bool is_bare_key(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string basic_string(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string text = utf8_lossy(raw);
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default: {
                auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0x0F];
                } else {
                    out += c;
                }
            }
        }
    }
    return out + "\"";
}

std::string key_text(std::string_view key) { return is_bare_key(key) ? std::string(key) : basic_string(key); }

std::string float_text(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // TOML tells floats from integers by a fraction or an exponent.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

template <class T>
std::string streamed(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

bool is_array_of_tables(const toml::node& node) {
    const toml::array* array = node.as_array();
    return array != nullptr && !array->empty() && array->is_array_of_tables();
}

// A value written after "key = " on one line (or, for a plain array, over several lines
// when `spread` is set). Tables here are inline tables.
std::expected<std::string, std::string> value_text(const toml::node& node, bool spread);

std::expected<std::string, std::string> inline_table_text(const toml::table& table) {
    if (table.empty()) return std::string("{}");
    std::string out = "{ ";
    bool first = true;
    for (const auto& [key, child] : table) {
        auto text = value_text(child, false);
        if (!text) return text;
        if (!first) out += ", ";
        first = false;
        out += key_text(key.str()) + " = " + *text;
    }
    return out + " }";
}

std::expected<std::string, std::string> array_text(const toml::array& array, bool spread) {
    if (array.empty()) return std::string("[]");
    std::string out = spread ? "[\n" : "[";
    bool first = true;
    for (const auto& element : array) {
        auto text = value_text(element, false);
        if (!text) return text;
        if (spread) {
            out += "    " + *text + ",\n";
        } else {
            if (!first) out += ", ";
            out += *text;
        }
        first = false;
    }
    return out + "]";
}

std::expected<std::string, std::string> value_text(const toml::node& node, bool spread) {
    switch (node.type()) {
        case toml::node_type::string: return basic_string(node.as_string()->get());
        case toml::node_type::integer: return std::to_string(node.as_integer()->get());
        case toml::node_type::floating_point: return float_text(node.as_floating_point()->get());
        case toml::node_type::boolean: return std::string(node.as_boolean()->get() ? "true" : "false");
        case toml::node_type::date: return streamed(node.as_date()->get());
        case toml::node_type::time: return streamed(node.as_time()->get());
        case toml::node_type::date_time: return streamed(node.as_date_time()->get());
        case toml::node_type::array: return array_text(*node.as_array(), spread);
        case toml::node_type::table: return inline_table_text(*node.as_table());
        case toml::node_type::none: break;
    }
    return std::unexpected(std::string("a value of unknown kind cannot be written as TOML"));
}

std::string header_path(const std::vector<std::string>& path) {
    std::string out;
    for (const auto& part : path) {
        if (!out.empty()) out += '.';
        out += key_text(part);
    }
    return out;
}

class Renderer {
public:
    std::expected<std::string, std::string> run(const toml::table& root) {
        std::vector<std::string> path;
        if (auto done = table_body(root, path); !done) return std::unexpected(done.error());
        return std::move(out_);
    }

private:
    std::string out_;

    void header(std::string_view brackets_open, const std::vector<std::string>& path, std::string_view brackets_close) {
        if (!out_.empty()) out_ += '\n';
        out_ += std::string(brackets_open) + header_path(path) + std::string(brackets_close) + "\n";
    }

    static bool is_plain(const toml::node& node) { return !node.is_table() && !is_array_of_tables(node); }

    std::expected<void, std::string> plain_keys(const toml::table& table) {
        for (const auto& [key, child] : table) {
            if (!is_plain(child)) continue;
            auto text = value_text(child, true);
            if (!text) return std::unexpected(text.error());
            out_ += key_text(key.str()) + " = " + *text + "\n";
        }
        return {};
    }

    // Plain keys of `table` (its header, if any, is already written), then its sections.
    std::expected<void, std::string> table_body(const toml::table& table, std::vector<std::string>& path) {
        if (auto done = plain_keys(table); !done) return done;
        for (const auto& [key, child] : table) {
            if (is_plain(child)) continue;
            path.emplace_back(key.str());
            std::expected<void, std::string> done;
            if (const toml::table* sub = child.as_table()) {
                bool has_plain = false;
                for (const auto& [sub_key, sub_child] : *sub) has_plain = has_plain || is_plain(sub_child);
                if (has_plain || sub->empty()) header("[", path, "]");
                done = table_body(*sub, path);
            } else {
                for (const auto& element : *child.as_array()) {
                    header("[[", path, "]]");
                    done = table_body(*element.as_table(), path);
                    if (!done) break;
                }
            }
            path.pop_back();
            if (!done) return done;
        }
        return {};
    }
};


// ---- Code points the TOML library cannot look at safely ----
// Its non-ASCII whitespace test falls off the end of its lookup switch (undefined behaviour)
// for the code points of three of its 1018-wide blocks: U+00A1..U+0499 (accented Latin,
// Greek, Cyrillic), U+2C5E..U+3057 (CJK punctuation such as "、" and "。", but not the
// ideographic space) and U+FB26..U+FEFE; it asks that question of whatever follows a value and
// of what it records. Outside the ASCII space none of them is whitespace, and in TOML they are
// legal only inside strings and comments, so the reader hands the library each as a code
// point of the Supplementary Private Use Area (U+F0000 + the code point) instead, and puts the
// originals back into the keys and strings it read.
constexpr char32_t kStandInBase = 0xF0000;

bool is_unsafe(char32_t code) {
    return (code > 0xA0 && code <= 0x499) || (code >= 0x2C5E && code <= 0x3057 && code != 0x3000) ||
           (code >= 0xFB26 && code <= 0xFEFE);
}

struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 1;
};

// `text` is valid UTF-8 here.
Utf8Char char_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    if (lead < 0xE0) return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
    if (lead < 0xF0) return {static_cast<char32_t>(((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)), 3};
    return {static_cast<char32_t>(((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F)), 4};
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
    } else {
        if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        }
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
}

bool holds_unsafe_code_point(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = char_at(text, at);
        if (is_unsafe(c.code)) return true;
        at += c.length;
    }
    return false;
}

// A code point of the area that the way back would take for a stand-in: one whose
// counterpart is a guarded character. Any other private-use code point is left alone.
bool collides_with_a_stand_in(char32_t code) {
    return code >= kStandInBase && code <= 0xFFFFD && is_unsafe(code - kStandInBase);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True when `text` holds an escape "\UXXXXXXXX" that names such a code point.
bool escapes_a_colliding_code_point(std::string_view text) {
    for (std::size_t at = text.find("\\U"); at != std::string_view::npos; at = text.find("\\U", at + 2)) {
        const std::string_view digits = text.substr(at + 2, 8);
        if (digits.size() != 8 || !std::ranges::all_of(digits, is_hex)) continue;
        if (collides_with_a_stand_in(static_cast<char32_t>(std::stoul(std::string(digits), nullptr, 16)))) return true;
    }
    return false;
}

// nullopt when `text` already holds a code point that collides with a stand-in, written or
// escaped, since the way back could not tell it from one.
std::optional<std::string> with_stand_ins(std::string_view text) {
    if (escapes_a_colliding_code_point(text)) return std::nullopt;
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = char_at(text, at);
        if (collides_with_a_stand_in(c.code)) return std::nullopt;
        if (is_unsafe(c.code)) {
            append_utf8(out, kStandInBase + c.code);
        } else {
            out.append(text.substr(at, c.length));
        }
        at += c.length;
    }
    return out;
}

std::string originals(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = char_at(text, at);
        if (c.code >= kStandInBase && is_unsafe(c.code - kStandInBase)) {
            append_utf8(out, c.code - kStandInBase);
        } else {
            out.append(text.substr(at, c.length));
        }
        at += c.length;
    }
    return out;
}


void put_back_originals(toml::node& node);

toml::table with_originals(toml::table& table) {
    toml::table out;
    for (auto& [key, child] : table) {
        put_back_originals(child);
        out.insert(originals(std::string(key.str())), std::move(child));
    }
    return out;
}

void put_back_originals(toml::node& node) {
    if (auto* text = node.as_string()) {
        text->get() = originals(text->get());
    } else if (auto* table = node.as_table()) {
        *table = with_originals(*table);
    } else if (auto* array = node.as_array()) {
        for (auto& element : *array) put_back_originals(element);
    }
}

}  // namespace

std::expected<std::string, std::string> render(const toml::table& table) { return Renderer().run(table); }

std::optional<toml::table> parse(std::string_view text) {
    const std::string repaired = utf8_lossy(text);
    const bool guarded = holds_unsafe_code_point(repaired);
    std::optional<std::string> stand_ins;
    if (guarded && !(stand_ins = with_stand_ins(repaired))) return std::nullopt;
    try {
        toml::table table = toml::parse(guarded ? *stand_ins : repaired);
        return guarded ? with_originals(table) : std::move(table);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
}

}  // namespace clients::toml_writer
