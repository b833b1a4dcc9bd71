// Escapes follow YAML 1.2's double-quoted style; invalid UTF-8 is replaced first, so the
// output is always valid UTF-8.
#include "clients/io/yaml_quote.hpp"

#include "clients/io/text.hpp"

namespace clients::yaml_quote {

std::string yaml_double_quoted(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string value = utf8_lossy(raw);
    std::string out = "\"";
    for (size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        switch (byte) {
            case '\\': out += "\\\\"; continue;
            case '"': out += "\\\""; continue;
            case '\0': out += "\\0"; continue;
            case '\a': out += "\\a"; continue;
            case '\b': out += "\\b"; continue;
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\v': out += "\\v"; continue;
            case '\f': out += "\\f"; continue;
            case '\r': out += "\\r"; continue;
            case 0x1B: out += "\\e"; continue;
            default: break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0x0F];
            continue;
        }
        // U+0080..U+009F are C1 controls (U+0085 is a line break); U+2028/U+2029 break
        // lines in YAML 1.1 readers.
        if (byte == 0xC2 && i + 1 < value.size()) {
            const auto next = static_cast<unsigned char>(value[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                out += next == 0x85 ? std::string("\\N") : std::string("\\x") + kHex[next >> 4] + kHex[next & 0x0F];
                ++i;
                continue;
            }
        }
        // A byte-order mark inside the text and the noncharacters U+FFFE/U+FFFF are refused
        // by YAML readers when written as they are.
        if (byte == 0xEF && i + 2 < value.size()) {
            const auto middle = static_cast<unsigned char>(value[i + 1]);
            const auto last = static_cast<unsigned char>(value[i + 2]);
            const bool bom = middle == 0xBB && last == 0xBF;
            if (bom || (middle == 0xBF && (last == 0xBE || last == 0xBF))) {
                out += bom ? "\\uFEFF" : last == 0xBE ? "\\uFFFE" : "\\uFFFF";
                i += 2;
                continue;
            }
        }
        if (byte == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80) {
            const auto last = static_cast<unsigned char>(value[i + 2]);
            if (last == 0xA8 || last == 0xA9) {
                out += last == 0xA8 ? "\\L" : "\\P";
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out + "\"";
}

}  // namespace clients::yaml_quote
