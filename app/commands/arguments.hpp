// Reading a command's arguments from the page's JSON object, by the kinds of the command
// table: required text, optional text, optional count, optional map of text, optional list
// of records, record, optional record. Records are read by their own type's rules through a
// reader function.
#pragma once

#include <any>
#include <cstdint>
#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

enum class ArgKind { RequiredText, OptionalText, OptionalCount, OptionalTextMap, OptionalRecordList, Record, OptionalRecord };

// Reads one record (an object, or whatever other JSON form the type accepts).
// The error names what is wrong, e.g. "missing field `id`".
using RecordReader = std::expected<std::any, std::string> (*)(const nlohmann::json&);

// A record type T is readable when it has
//   static std::expected<T, std::string> from_json_value(const nlohmann::json&);
template <class T>
std::expected<std::any, std::string> read_record_as(const nlohmann::json& value) {
    auto record = T::from_json_value(value);
    if (!record) return std::unexpected(record.error());
    return std::any(std::move(*record));
}

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
    RecordReader read_record = nullptr;  // for OptionalRecordList, Record and OptionalRecord
};

template <class T>
constexpr ArgSpec record_arg(std::string_view key) {
    return {key, ArgKind::Record, &read_record_as<T>};
}
template <class T>
constexpr ArgSpec optional_record_arg(std::string_view key) {
    return {key, ArgKind::OptionalRecord, &read_record_as<T>};
}
template <class T>
constexpr ArgSpec record_list_arg(std::string_view key) {
    return {key, ArgKind::OptionalRecordList, &read_record_as<T>};
}

using TextMap = std::map<std::string, std::string>;

// The values read for one call. Accessors assume the key was declared with that kind;
// asking for an undeclared key is a programming error and yields the empty value.
class Arguments {
public:
    using Value = std::variant<std::monostate, std::string, std::uint64_t, TextMap, std::vector<std::any>, std::any>;

    void set(std::string_view key, Value value) { values_.insert_or_assign(std::string(key), std::move(value)); }

    [[nodiscard]] std::string text(std::string_view key) const;
    [[nodiscard]] std::optional<std::string> optional_text(std::string_view key) const;
    [[nodiscard]] std::optional<std::uint64_t> optional_count(std::string_view key) const;
    [[nodiscard]] std::optional<TextMap> text_map(std::string_view key) const;

    template <class T>
    [[nodiscard]] std::optional<std::vector<T>> records(std::string_view key) const {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        const auto* list = std::get_if<std::vector<std::any>>(&it->second);
        if (list == nullptr) return std::nullopt;
        std::vector<T> out;
        out.reserve(list->size());
        for (const auto& item : *list) out.push_back(std::any_cast<const T&>(item));
        return out;
    }

    template <class T>
    [[nodiscard]] T record(std::string_view key) const {
        auto it = values_.find(key);
        if (it != values_.end()) {
            if (const auto* value = std::get_if<std::any>(&it->second)) return std::any_cast<const T&>(*value);
        }
        return T{};
    }

    // None when the optional record was absent or null.
    template <class T>
    [[nodiscard]] std::optional<T> optional_record(std::string_view key) const {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        const auto* value = std::get_if<std::any>(&it->second);
        return value ? std::optional<T>(std::any_cast<const T&>(*value)) : std::nullopt;
    }

private:
    std::map<std::string, Value, std::less<>> values_;
};

// Reads the declared arguments in order; the first unreadable one ends the reading with
// a message naming the command and the key. Unknown keys are ignored.
[[nodiscard]] std::expected<Arguments, std::string> read_arguments(std::string_view command,
                                                                   const std::vector<ArgSpec>& declarations,
                                                                   const nlohmann::json& object);

// Parses an argument object from text. Rejects text that is not a JSON object and any
// object in it that gives the same key twice.
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_argument_object(std::string_view text);

}  // namespace app
