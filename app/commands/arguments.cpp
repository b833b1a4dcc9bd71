// Argument kinds, read strictly: a wrong JSON type is an error, never coerced.
#include "app/commands/arguments.hpp"

#include <set>

namespace app {

// Looks up by string_view without building a std::string, because the map compares with
// std::less<>. Both an unknown key and a value of another kind give "", so the result cannot tell
// those from a "" that the page sent. For a key declared RequiredText, a missing value has already
// failed in read_arguments.
std::string Arguments::text(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    const auto* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string{};
}

// Missing, null and undeclared all come back as nullopt, since an absent optional is stored as
// std::monostate and get_if finds no string in it. A "" from the page is a present value and stays
// distinct from nullopt.
std::optional<std::string> Arguments::optional_text(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const auto* value = std::get_if<std::string>(&it->second);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// A count of 0 is returned as a present 0, so callers must test the optional itself and not the
// truth of the number.
std::optional<std::uint64_t> Arguments::optional_count(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const auto* value = std::get_if<std::uint64_t>(&it->second);
    return value ? std::optional<std::uint64_t>(*value) : std::nullopt;
}

// An empty object {} yields an engaged optional holding an empty map; only absent or null gives
// nullopt.
std::optional<TextMap> Arguments::text_map(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const auto* value = std::get_if<TextMap>(&it->second);
    return value ? std::optional<TextMap>(*value) : std::nullopt;
}

namespace {

// Returning std::string rather than the library's const char* is what lets the messages below join
// it to a literal with +.
std::string type_name(const nlohmann::json& value) { return value.type_name(); }

std::expected<Arguments::Value, std::string> read_one(const ArgSpec& declared, const nlohmann::json* value) {
    // Optional kinds treat a missing key and a JSON null alike. The required kinds test only for
    // the missing key, so a null under RequiredText is reported as "expected a string, found
    // null".
    const bool absent = value == nullptr || value->is_null();
    switch (declared.kind) {
        case ArgKind::RequiredText:
            if (value == nullptr) return std::unexpected("missing required key");
            if (!value->is_string()) return std::unexpected("expected a string, found " + type_name(*value));
            return value->get<std::string>();
        case ArgKind::OptionalText:
            if (absent) return std::monostate{};
            if (!value->is_string()) return std::unexpected("expected a string or null, found " + type_name(*value));
            return value->get<std::string>();
        case ArgKind::OptionalCount:
            if (absent) return std::monostate{};
            // Parsed text such as 5 is stored as unsigned and returned here. A negative integer
            // such as -3 matches neither this test nor the float one and ends in the error below,
            // which quotes the number.
            if (value->is_number_unsigned()) return value->get<std::uint64_t>();
            // JavaScript numbers arrive as floats when they were computed: a whole one counts.
            if (value->is_number_float()) {
                const double number = value->get<double>();
                // The range test must come before the cast, as converting a negative or too large
                // double to uint64_t is undefined. The limit is 2^53, up to which a double holds
                // each whole number exactly. 12.0 passes as 12; 12.5 casts to 12, differs from
                // 12.5 and is refused.
                if (number >= 0 && number < 9.007199254740992e15 && number == static_cast<double>(static_cast<std::uint64_t>(number))) {
                    return static_cast<std::uint64_t>(number);
                }
            }
            return std::unexpected("expected a whole number from 0 or null, found " +
                                   (value->is_number() ? value->dump() : type_name(*value)));
        case ArgKind::OptionalTextMap: {
            if (absent) return std::monostate{};
            if (!value->is_object()) return std::unexpected("expected an object or null, found " + type_name(*value));
            TextMap map;
            for (const auto& [k, v] : value->items()) {
                // One non-string value, null included, fails the whole map; entries are not
                // skipped.
                if (!v.is_string()) {
                    return std::unexpected("expected a string under \"" + k + "\", found " + type_name(v));
                }
                map.emplace(k, v.get<std::string>());
            }
            return map;
        }
        case ArgKind::OptionalRecordList: {
            if (absent) return std::monostate{};
            if (!value->is_array()) return std::unexpected("expected an array or null, found " + type_name(*value));
            std::vector<std::any> list;
            for (size_t i = 0; i < value->size(); ++i) {
                // Calls through a function pointer that defaults to null, so a record kind must be
                // declared with its reader, as record_list_arg does.
                auto record = declared.read_record((*value)[i]);
                if (!record) return std::unexpected("element " + std::to_string(i) + ": " + record.error());
                list.push_back(std::move(*record));
            }
            // An empty array gives an empty list, which records() keeps apart from nullopt.
            return list;
        }
        case ArgKind::Record: {
            if (value == nullptr) return std::unexpected("missing required key");
            // A JSON null is passed on to the reader here, which decides whether its type accepts
            // it.
            auto record = declared.read_record(*value);
            if (!record) return std::unexpected(record.error());
            return std::move(*record);
        }
        case ArgKind::OptionalRecord: {
            if (absent) return std::monostate{};
            auto record = declared.read_record(*value);
            if (!record) return std::unexpected(record.error());
            return std::move(*record);
        }
    }
    return std::unexpected("unknown argument kind");
}

}  // namespace

std::expected<Arguments, std::string> read_arguments(std::string_view command, const std::vector<ArgSpec>& declarations,
                                                     const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::unexpected("invalid args for command `" + std::string(command) + "`: expected a JSON object");
    }
    Arguments arguments;
    for (const auto& declared : declarations) {
        auto it = object.find(declared.key);
        const nlohmann::json* value = it == object.end() ? nullptr : &*it;
        auto read = read_one(declared, value);
        if (!read) {
            return std::unexpected("invalid args `" + std::string(declared.key) + "` for command `" + std::string(command) +
                                   "`: " + read.error());
        }
        // Absent optionals are stored too, as std::monostate.
        arguments.set(declared.key, std::move(*read));
    }
    return arguments;
}

std::expected<nlohmann::json, std::string> parse_argument_object(std::string_view text) {
    // One key set for each object still open, innermost last, so {"a":{"id":1},"b":{"id":2}} is
    // accepted while {"id":1,"id":2} is not. The parser itself would accept a repeated key
    // silently.
    std::vector<std::set<std::string>> open_objects;
    std::optional<std::string> duplicate;
    auto watch_keys = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            open_objects.emplace_back();
        } else if (event == Event::object_end) {
            if (!open_objects.empty()) open_objects.pop_back();
        } else if (event == Event::key && !open_objects.empty()) {
            auto key = parsed.get<std::string>();
            if (!open_objects.back().insert(key).second && !duplicate) duplicate = key;
        }
        // Returning false would drop the value from the result; the callback only observes.
        return true;
    };
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), watch_keys, /*allow_exceptions=*/false);
    // Syntax is judged first: a discarded value is not an object either, and a duplicate may have
    // been noted before the text broke off.
    if (parsed.is_discarded()) return std::unexpected("the arguments are not valid JSON");
    if (!parsed.is_object()) return std::unexpected("the arguments must be a JSON object");
    if (duplicate) return std::unexpected("the key \"" + *duplicate + "\" is given twice");
    return parsed;
}

}  // namespace app
