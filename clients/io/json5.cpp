// A single pass over the text: strings are re-quoted with JSON escapes, keys quoted,
// numbers rewritten in JSON's form, comments and trailing commas dropped. Anything it does
// not recognise is passed on, so the JSON parser that reads the result rejects it.
#include "clients/io/json5.hpp"

#include <cstdio>

namespace clients::json5 {
namespace {

bool is_identifier_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}
bool is_identifier_part(unsigned char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

class Converter {
public:
    explicit Converter(std::string_view text) : text_(text) {
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    }

    std::optional<std::string> run() {
        while (at_ < text_.size()) {
            if (skip_blank_or_comment()) continue;
            if (!failed_) step();
            if (failed_) return std::nullopt;
        }
        if (failed_) return std::nullopt;
        return std::move(out_);
    }

private:
    std::string_view text_;
    size_t at_ = 0;
    std::string out_;
    bool failed_ = false;

    // White space (JSON5's extra kinds written as a plain space) and comments. An
    // unterminated block comment fails the conversion.
    bool skip_blank_or_comment() {
        const char c = text_[at_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            out_ += c;
            ++at_;
            return true;
        }
        if (c == '\v' || c == '\f') {
            out_ += ' ';
            ++at_;
            return true;
        }
        for (std::string_view wide : {"\xC2\xA0", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xBB\xBF"}) {
            if (text_.substr(at_).starts_with(wide)) {
                out_ += ' ';
                at_ += wide.size();
                return true;
            }
        }
        if (text_.substr(at_).starts_with("//")) {
            size_t end = text_.find_first_of("\n\r", at_);
            at_ = end == std::string_view::npos ? text_.size() : end;
            return true;
        }
        if (text_.substr(at_).starts_with("/*")) {
            size_t end = text_.find("*/", at_ + 2);
            if (end == std::string_view::npos) {
                failed_ = true;
                at_ = text_.size();
                return true;
            }
            out_ += ' ';
            at_ = end + 2;
            return true;
        }
        return false;
    }

    // The next character that is not white space or a comment, without consuming anything.
    char peek_significant() {
        const size_t saved_at = at_;
        const size_t saved_size = out_.size();
        const bool saved_failed = failed_;
        while (at_ < text_.size() && skip_blank_or_comment()) {
        }
        const char next = at_ < text_.size() ? text_[at_] : '\0';
        at_ = saved_at;
        out_.resize(saved_size);
        failed_ = saved_failed;
        return next;
    }

    void step() {
        const char c = text_[at_];
        if (c == '"' || c == '\'') return string(c);
        if (c == ',') {
            ++at_;
            const char next = peek_significant();
            if (next != ']' && next != '}') out_ += ',';
            return;
        }
        if (c == '+' || c == '-' || c == '.' || is_digit(c)) return number();
        if (is_identifier_start(static_cast<unsigned char>(c))) return identifier();
        out_ += c;
        ++at_;
    }

    void append_code_unit(unsigned value) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
        out_ += buffer;
    }

    void string(char quote) {
        ++at_;
        out_ += '"';
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == quote) {
                out_ += '"';
                return;
            }
            if (c == '"') {
                out_ += "\\\"";
            } else if (c == '\n' || c == '\r') {
                failed_ = true;  // a raw line break ends no string in JSON5 either
                return;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                append_code_unit(static_cast<unsigned char>(c));
            } else if (c != '\\') {
                out_ += c;
            } else if (!escape()) {
                failed_ = true;
                return;
            }
        }
        failed_ = true;  // unterminated
    }

    bool escape() {
        if (at_ >= text_.size()) return false;
        const char c = text_[at_++];
        switch (c) {
            case '"': out_ += "\\\""; return true;
            case '\\': out_ += "\\\\"; return true;
            case '/': out_ += '/'; return true;
            case 'b': out_ += "\\b"; return true;
            case 'f': out_ += "\\f"; return true;
            case 'n': out_ += "\\n"; return true;
            case 'r': out_ += "\\r"; return true;
            case 't': out_ += "\\t"; return true;
            case 'v': append_code_unit(0x0B); return true;
            case '0':
                if (at_ < text_.size() && is_digit(text_[at_])) return false;
                append_code_unit(0);
                return true;
            case 'u':
                if (at_ + 4 > text_.size()) return false;
                for (size_t i = 0; i < 4; ++i) {
                    if (!is_hex_digit(text_[at_ + i])) return false;
                }
                out_ += "\\u";
                out_.append(text_.substr(at_, 4));
                at_ += 4;
                return true;
            case 'x': {
                if (at_ + 2 > text_.size() || !is_hex_digit(text_[at_]) || !is_hex_digit(text_[at_ + 1])) return false;
                append_code_unit(static_cast<unsigned>(std::stoul(std::string(text_.substr(at_, 2)), nullptr, 16)));
                at_ += 2;
                return true;
            }
            case '\r':  // a line continuation: the break is not part of the string
                if (at_ < text_.size() && text_[at_] == '\n') ++at_;
                return true;
            case '\n':
                return true;
            default:
                if (is_digit(c)) return false;
                // Any other character escapes to itself; a multi-byte one is copied whole
                // below, since only its first byte was taken here.
                out_ += c;
                return true;
        }
    }

    bool after_exponent_mark() const { return !out_.empty() && (out_.back() == 'e' || out_.back() == 'E'); }

    void number() {
        bool negative = false;
        if (text_[at_] == '+' || text_[at_] == '-') {
            negative = text_[at_] == '-';
            ++at_;
        }
        std::string_view rest = text_.substr(at_);
        if (rest.starts_with("Infinity") || rest.starts_with("NaN")) {
            failed_ = true;  // JSON has no way to say it
            return;
        }
        if (negative) out_ += '-';
        if (rest.starts_with("0x") || rest.starts_with("0X")) {
            at_ += 2;
            const size_t start = at_;
            while (at_ < text_.size() && is_hex_digit(text_[at_])) ++at_;
            if (at_ == start || at_ - start > 15) {
                failed_ = true;
                return;
            }
            out_ += std::to_string(std::stoull(std::string(text_.substr(start, at_ - start)), nullptr, 16));
            return;
        }
        if (at_ < text_.size() && text_[at_] == '.') out_ += '0';
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (is_digit(c)) {
                out_ += c;
            } else if (c == '.') {
                out_ += c;
                // "5." is "5.0" in JSON.
                if (at_ + 1 >= text_.size() || !is_digit(text_[at_ + 1])) out_ += '0';
            } else if (c == 'e' || c == 'E' || ((c == '+' || c == '-') && after_exponent_mark())) {
                out_ += c;
            } else {
                break;
            }
            ++at_;
        }
    }

    void identifier() {
        const size_t start = at_;
        while (at_ < text_.size() && is_identifier_part(static_cast<unsigned char>(text_[at_]))) ++at_;
        const std::string_view word = text_.substr(start, at_ - start);
        if (peek_significant() == ':') {
            out_ += '"';
            out_.append(word);
            out_ += '"';
            return;
        }
        if (word == "Infinity" || word == "NaN") {
            failed_ = true;
            return;
        }
        out_.append(word);  // true, false, null; anything else the JSON parser refuses
    }
};

}  // namespace

std::optional<std::string> to_json(std::string_view text) { return Converter(text).run(); }

}  // namespace clients::json5
