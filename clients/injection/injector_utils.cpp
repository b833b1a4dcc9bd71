// Model-list, provider-id and file-writing rules shared by every injector.
#include "clients/injection/injector_utils.hpp"

#include <sys/stat.h>
#include <system_error>

#include "clients/io/json_form.hpp"
#include "clients/settings.hpp"
#include "clients/io/text.hpp"
#include "clients/snapshots/change_scope.hpp"

namespace clients {
namespace fs = std::filesystem;

// Checks the incoming model list, derives the ids and names that go into client files, and writes
// those files. Models are parsed one at a time, then resolve_text_models drops the image ones or
// falls back to the built-in list. Ids are computed from the brand and the key alone, so repeating
// an injection with the same input yields the same text, which write_if_changed then recognises
// and leaves alone. When the text does differ, that function runs in a fixed order: snapshot,
// backup or folder creation, then replacement. Failures come back as text in std::expected, except
// a failed backup.
std::expected<InjectedModelItem, std::string> InjectedModelItem::from_json_value(const nlohmann::json& value) {
    auto read_name = [](const nlohmann::json& name) -> std::expected<std::optional<std::string>, std::string> {
        if (name.is_null()) return std::nullopt;
        if (!name.is_string()) return std::unexpected("invalid type for `name`: expected a string or null, found " +
                                                      std::string(name.type_name()));
        return name.get<std::string>();
    };
    auto read_id = [](const nlohmann::json& id) -> std::expected<std::string, std::string> {
        if (!id.is_string()) {
            return std::unexpected("invalid type for `id`: expected a string, found " + std::string(id.type_name()));
        }
        return id.get<std::string>();
    };

    // The result follows the order of this field list, so index 0 is `id` and index 1 is `name`.
    // Only `name` is marked optional; `id` is dereferenced below without a null test and must stay
    // required.
    auto members = json_form::record_members(value, {{"id"}, {"name", false}});
    if (!members) return std::unexpected(members.error());
    const nlohmann::json* id = (*members)[0];
    const nlohmann::json* name = (*members)[1];

    auto read = read_id(*id);
    if (!read) return std::unexpected(read.error());
    InjectedModelItem item{std::move(*read), std::nullopt};
    // A null pointer means the member is absent, while a JSON null reaches read_name; both leave
    // the name unset, so display_name falls back to the id.
    if (name != nullptr) {
        auto read_n = read_name(*name);
        if (!read_n) return std::unexpected(read_n.error());
        item.name = std::move(*read_n);
    }
    return item;
}

namespace injector_utils {
namespace {

// stat follows symbolic links, so a link to a regular file counts as one. A missing path, a folder
// or a failed stat all give false.
bool names_regular_file(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Works by round trip: the text is valid when the lossy conversion had nothing to replace.
bool is_valid_utf8(std::string_view text) { return utf8_lossy(text) == text; }

}  // namespace

std::expected<bool, std::string> write_if_changed(const fs::path& path, std::string_view text,
                                                  NewFileAccess access_if_new) {
    const bool exists = names_regular_file(path);
    if (exists) {
        auto current = atomic_file::read_whole_file(path);
        // A file that can't be read, or isn't valid UTF-8, is never taken as unchanged and goes on
        // to be replaced.
        if (current && is_valid_utf8(*current) && *current == text) return false;
    }
    // The file as it was goes into the operation's snapshot before anything changes.
    if (auto recorded = snapshots::before_change(path); !recorded) {
        return std::unexpected("写入 " + path_text(path) + " 失败: " + recorded.error());
    }
    // An existing file already has its folder, so only a new one needs ensure_parent_dir. The
    // backup must come before replace_file, or it would copy the new text.
    if (exists) {
        backup_file_if_exists(path);
    } else if (auto made = ensure_parent_dir(path); !made) {
        return std::unexpected(made.error());
    }
    if (auto written = atomic_file::replace_file(path, text, access_if_new); !written) {
        return std::unexpected("写入 " + path_text(path) + " 失败: " + written.error());
    }
    return true;
}

std::expected<void, std::string> ensure_parent_dir(const fs::path& path) {
    fs::path parent = path.parent_path();
    // A bare file name such as "auth.json" has no parent part and needs no folder.
    if (parent.empty()) return {};
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return std::unexpected("创建目录失败: " + error.message());
    return {};
}

// Keeping the old extension in the name stops siblings from sharing a backup: "opencode.json"
// gives "opencode.json.bak" and "opencode.jsonc" gives "opencode.jsonc.bak". A dotfile like ".env"
// has no extension for std::filesystem, so it becomes ".env.old.bak".
fs::path backup_path_for(const fs::path& path) {
    const std::string extension = path.extension().native();  // "" or ".ext" (a lone "." too)
    std::string old_extension = extension.empty() ? "old" : extension.substr(1);
    if (!is_valid_utf8(old_extension)) old_extension = "old";
    fs::path backup = path;
    backup.replace_filename(path.stem().native() + "." + old_extension + ".bak");
    return backup;
}

void backup_file_if_exists(const fs::path& path) {
    if (!names_regular_file(path)) return;
    // A failed copy must not stop the write it protects.
    (void)atomic_file::copy_file(path, backup_path_for(path));
}

// This is a plain substring test: "gpt-image-1" and "DALL-E-3" both match, and so does any other
// id with "image" inside it.
bool is_image_model_id(std::string_view model_id) {
    const std::string lower = ascii_lower(model_id);
    return lower.contains("image") || lower.contains("dall-e");
}

std::vector<InjectedModelItem> get_default_fallback_models() {
    return {
        {"gpt-6-sol", "GPT-6 Sol"},
        {"gpt-6-astra", "GPT-6 Astra"},
        {"gpt-6-luna", "GPT-6 Luna"},
        {"claude-3-7-sonnet", "Claude 3.7 Sonnet"},
    };
}

std::expected<std::vector<InjectedModelItem>, std::string> resolve_text_models(
    const std::optional<std::vector<InjectedModelItem>>& models) {
    if (!models || models->empty()) return get_default_fallback_models();
    std::vector<InjectedModelItem> text_models;
    for (const auto& model : *models) {
        if (!is_image_model_id(model.id)) text_models.push_back(model);
    }
    // Reached only when the caller did send models and all were image models. That is an error,
    // not a fallback, because the built-in list would offer models the caller never named.
    if (text_models.empty()) {
        return std::unexpected(
            std::string("当前套餐仅包含生图模型，禁止作为客户端主对话 Provider 注入，请切换到文本套餐"));
    }
    return text_models;
}

nlohmann::json parse_jsonc_or_empty(std::string_view text) { return json_form::parse_lenient(text); }

std::expected<void, std::string> require_api_key(std::string_view api_key) {
    if (trim(api_key).empty()) return std::unexpected(std::string("API 密钥为空，未做任何修改：请先为套餐创建或选择密钥"));
    return {};
}

std::string derive_session_affinity_id(std::string_view prefix, std::string_view api_key) {
    std::string_view key = trim(api_key);
    if (key.empty()) return std::string(prefix) + "-sess-default";
    // At most one prefix is removed, and the 16 bytes are counted from what remains.
    if (key.starts_with(settings::kServiceApiKeyPrefix)) {
        key.remove_prefix(settings::kServiceApiKeyPrefix.size());
    } else if (key.starts_with("Bearer ")) {
        key.remove_prefix(7);
    }
    // The limit is in bytes, and the loop tests the first byte left out. With 15 ASCII bytes and
    // then a three-byte character, cut starts at 16, key[16] is a continuation byte, and cut drops
    // to 15, where the lead byte ends the loop. A key of 16 bytes or fewer is kept whole, and the
    // size test avoids reading past its end.
    size_t cut = std::min<size_t>(16, key.size());
    // Never split a multi-byte character: back up to the start of the one cut through.
    while (cut > 0 && cut < key.size() && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    return std::string(prefix) + "-sess-" + std::string(key.substr(0, cut));
}

std::string first_model_id(const std::vector<InjectedModelItem>& models) {
    // Returning by value matters here: the id is copied out before the temporary fallback list is
    // destroyed.
    return models.empty() ? get_default_fallback_models().front().id : models.front().id;
}

std::string provider_id_for_brand(const std::optional<std::string>& brand_id) {
    return sanitize_provider_id(brand_id ? std::string_view(*brand_id) : std::string_view("zarvo_ai"));
}

std::string brand_display_name(const std::optional<std::string>& brand_name, BlankBrandName blank) {
    static constexpr std::string_view kDefaultName = "Zarvo AI";
    if (!brand_name) return std::string(kDefaultName);
    std::string_view trimmed = trim(*brand_name);
    // Only a given but blank name depends on `blank`; with KeepEmpty it falls through and returns
    // an empty string.
    if (trimmed.empty() && blank == BlankBrandName::UseDefault) return std::string(kDefaultName);
    return std::string(trimmed);
}

}  // namespace injector_utils
}  // namespace clients
