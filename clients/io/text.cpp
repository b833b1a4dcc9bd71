// Text helpers: UTF-8 repair and the trimming rules used on tool output and paths.
#include "clients/io/text.hpp"

#include <array>
#include <cstdint>

namespace clients {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at text[i], or 0 with `consumed` set to
// the length of the maximal invalid prefix to replace by one U+FFFD.
size_t valid_sequence_length(std::string_view text, size_t i, size_t& consumed) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    consumed = 1;
    if (lead < 0x80) return 1;
    size_t need;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (i + k >= text.size()) return 0;
        uint8_t b = byte(i + k);
        uint8_t lo = k == 1 ? low : 0x80;
        uint8_t hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) return 0;
        consumed = k + 1;
    }
    return need + 1;
}

bool is_space_at(std::string_view text, size_t i, size_t& width) {
    // Unicode White_Space beyond ASCII: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
    // U+2029, U+202F, U+205F, U+3000.
    static constexpr std::array<std::string_view, 19> kUnicodeSpaces = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        width = 1;
        return true;
    }
    for (auto space : kUnicodeSpaces) {
        if (text.substr(i).starts_with(space)) {
            width = space.size();
            return true;
        }
    }
    return false;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t consumed = 0;
        size_t len = valid_sequence_length(bytes, i, consumed);
        if (len > 0) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out.append(kReplacement);
            i += consumed;
        }
    }
    return out;
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::string_view trim(std::string_view text) {
    size_t width = 0;
    while (!text.empty() && is_space_at(text, 0, width)) text.remove_prefix(width);
    // Walk backwards over single-byte spaces and the multi-byte ones we know.
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            size_t start = text.size() - back;
            if (is_space_at(text, start, width) && start + width == text.size()) {
                text.remove_suffix(back);
                trimmed = true;
                break;
            }
        }
    }
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::vector<std::string> trimmed_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(trim(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace clients
