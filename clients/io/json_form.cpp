// JSON text form and lenient reading; nothing here throws to the caller.
#include "clients/io/json_form.hpp"

#include "clients/io/atomic_file.hpp"
#include "clients/io/json5.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/text.hpp"

namespace clients::json_form {

std::string render(const nlohmann::json& value) {
    return value.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> parse_strict(std::string_view text) {
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                                  /*ignore_comments=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

namespace {

std::string blank_comment_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!first) out += '\n';
        first = false;
        if (!trim(line).starts_with("//")) out.append(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::optional<nlohmann::json> parse_json5(std::string_view text) {
    auto converted = json5::to_json(text);
    return converted ? parse_strict(*converted) : std::nullopt;
}

}  // namespace

nlohmann::json parse_lenient(std::string_view raw) {
    const std::string text = utf8_lossy(raw);
    if (trim(text).empty()) return nlohmann::json::object();
    if (auto parsed = parse_strict(text)) return std::move(*parsed);
    if (auto parsed = parse_json5(text)) return std::move(*parsed);
    if (auto parsed = parse_strict(blank_comment_lines(text))) return std::move(*parsed);
    return nlohmann::json::object();
}

std::expected<nlohmann::json, std::string> read_user_object_file(const std::filesystem::path& path,
                                                                 const nlohmann::json& when_missing) {
    auto refused = [&](const std::string& reason) {
        return std::unexpected("无法读取 " + path_text(path) + "，为保护现有设置未做任何修改: " + reason);
    };
    if (!path_exists(path)) return when_missing;
    auto content = atomic_file::read_whole_file(path);
    if (!content) return refused(content.error());
    const std::string text = utf8_lossy(*content);
    if (trim(text).empty()) return nlohmann::json::object();
    std::optional<nlohmann::json> parsed = parse_strict(text);
    if (!parsed) parsed = parse_json5(text);
    if (!parsed) return refused("不是有效的 JSON 或 JSON5");
    if (!parsed->is_object()) return refused("内容不是 JSON 对象");
    return std::move(*parsed);
}

nlohmann::json read_object_file(const std::filesystem::path& path, const nlohmann::json& when_missing) {
    if (!path_exists(path)) return when_missing;
    auto content = atomic_file::read_whole_file(path);
    nlohmann::json value = parse_lenient(content ? *content : std::string("{}"));
    return value.is_object() ? value : when_missing;
}

std::expected<std::vector<const nlohmann::json*>, std::string> record_members(
    const nlohmann::json& value, std::initializer_list<RecordMember> members) {
    std::vector<const nlohmann::json*> found;
    if (value.is_object()) {
        for (const RecordMember& member : members) {
            auto it = value.find(member.name);
            if (it == value.end() && member.required) {
                return std::unexpected("missing field `" + std::string(member.name) + "`");
            }
            found.push_back(it == value.end() ? nullptr : &*it);
        }
        return found;
    }
    const std::string count = std::to_string(members.size());
    if (!value.is_array()) {
        return std::unexpected("expected an object or an array of " + count + " elements, found " +
                               std::string(value.type_name()));
    }
    if (value.size() != members.size()) {
        std::string names;
        for (const RecordMember& member : members) names += (names.empty() ? "" : ", ") + std::string(member.name);
        return std::unexpected("expected an array of " + count + " elements (" + names + "), found " +
                               std::to_string(value.size()));
    }
    for (const auto& element : value) found.push_back(&element);
    return found;
}

}  // namespace clients::json_form
