// Helpers shared by the client injectors, the skill installer and the session repair:
// the plan's model list and its rules, the provider-id rule, the session-affinity id, the
// lenient JSON reader, and the write-only-when-changed file writer with its one backup.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/catalogue.hpp"
#include "clients/io/atomic_file.hpp"

namespace clients {

// One model of the user's plan, as the page sends it.
struct InjectedModelItem {
    std::string id;
    std::optional<std::string> name;

    // Accepts {"id": "...", "name": "..." | null} (unknown members ignored, "name" may be
    // missing) and the two-element array ["id", "name" | null].
    [[nodiscard]] static std::expected<InjectedModelItem, std::string> from_json_value(const nlohmann::json& value);

    // The name when there is one (an empty name counts), else the id.
    [[nodiscard]] const std::string& display_name() const { return name ? *name : id; }

    bool operator==(const InjectedModelItem&) const = default;
};

namespace injector_utils {

using atomic_file::NewFileAccess;

// Writes `text` to `path` unless the file already holds exactly these bytes (then false,
// nothing touched). Before replacing an existing file its old text is kept as the one
// ".bak" copy; a missing parent folder is created. The file is replaced atomically, a
// symbolic link is written through, and a new file gets `access_if_new` (pass
// OwnerOnly for files that hold an API key). Error: "写入 {path} 失败: {system text}".
[[nodiscard]] std::expected<bool, std::string> write_if_changed(const std::filesystem::path& path,
                                                                std::string_view text,
                                                                NewFileAccess access_if_new = NewFileAccess::Shared);

// Creates the parent folder of `path` with all missing ancestors (0777 before the umask).
// Error: "创建目录失败: {system text}".
[[nodiscard]] std::expected<void, std::string> ensure_parent_dir(const std::filesystem::path& path);

// The backup path of `path`: its last extension EXT replaced by "EXT.bak", or "old.bak"
// when it has none ("config.toml" -> "config.toml.bak", "settings" -> "settings.old.bak").
[[nodiscard]] std::filesystem::path backup_path_for(const std::filesystem::path& path);

// Copies an existing regular file to backup_path_for(path), replacing an older backup.
// Never fails: a path that is no regular file, or a failed copy, is silently skipped.
void backup_file_if_exists(const std::filesystem::path& path);

// True when the ASCII-lower-cased id contains "image" or "dall-e".
[[nodiscard]] bool is_image_model_id(std::string_view model_id);

// The built-in four models, in their fixed order.
[[nodiscard]] std::vector<InjectedModelItem> get_default_fallback_models();

// No list or an empty list: the fallback list. Otherwise the list without image models,
// in its order; an error when only image models were given.
[[nodiscard]] std::expected<std::vector<InjectedModelItem>, std::string> resolve_text_models(
    const std::optional<std::vector<InjectedModelItem>>& models);

// The lenient reader of every JSON configuration file of the clients.
[[nodiscard]] nlohmann::json parse_jsonc_or_empty(std::string_view text);

using clients::sanitize_provider_id;

// "{prefix}-sess-{first 16 characters of the key}", after removing the service's key
// prefix or a "Bearer " in front; "{prefix}-sess-default" for a blank key.
[[nodiscard]] std::string derive_session_affinity_id(std::string_view prefix, std::string_view api_key);

// The provider id of an injection: sanitize_provider_id of the brand id, or of
// "zarvo_ai" when no brand id was given.
[[nodiscard]] std::string provider_id_for_brand(const std::optional<std::string>& brand_id);

// What a brand name of only white space becomes: the default name or the empty text.
enum class BlankBrandName { UseDefault, KeepEmpty };

// The brand display name: the given name trimmed, or "Zarvo AI" when none was given.
[[nodiscard]] std::string brand_display_name(const std::optional<std::string>& brand_name, BlankBrandName blank);

// The key every client file and skill package carries: refused when it is blank after
// trimming, since a client given an empty key fails at its first request with an error
// that names neither the key nor the plan. Error: "API 密钥为空，未做任何修改：请先为套餐创建或选择密钥".
[[nodiscard]] std::expected<void, std::string> require_api_key(std::string_view api_key);

// The first model of the list, or the first default fallback model when the list is empty.
[[nodiscard]] std::string first_model_id(const std::vector<InjectedModelItem>& models);

}  // namespace injector_utils
}  // namespace clients
