// Codex's folder, the lenient and strict reads of its config.toml, and the image skill's
// edits of it: the mount record, the chat-model guard and the environment block.
#include "clients/codex/codex_config.hpp"

#include <system_error>

#include "clients/io/atomic_file.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/text.hpp"
#include "clients/io/toml_writer.hpp"
#include "clients/settings.hpp"

namespace clients::codex_config {

namespace fs = std::filesystem;
using settings::kLegacySkillDirName;
using settings::kSkillDirName;

namespace {

// Edits Codex's configuration as an in-memory TOML table; nothing here writes the table back to
// disk. Mounting the skill and setting its environment create missing tables on the way and give
// up silently where a key holds another kind, while unmounting only touches what already exists.
// Mounting and unmounting both recognise the skill's records through this predicate, which looks
// for the current or older folder name anywhere in a record's path.
bool names_skill_package(const toml::node& element) {
    const toml::table* entry = element.as_table();
    if (entry == nullptr) return false;
    const toml::node* path = entry->get("path");
    if (path == nullptr || !path->is_string()) return false;
    const std::string& text = path->as_string()->get();
    return text.contains(kLegacySkillDirName) || text.contains(kSkillDirName);
}

// Finds or creates `key` in `parent` as the given kind; null when the key holds another kind.
template <class Node>
Node* child_of_kind(toml::table& parent, std::string_view key) {
    // Inserting only when the key is absent keeps an existing value of another kind intact. The
    // returned pointer refers to the node inside `parent`, so edits through it change the
    // configuration itself.
    if (!parent.contains(key)) parent.insert(key, Node{});
    return parent.get(key)->as<Node>();
}

// The first model of the catalog file named by model_catalog_json that is no image model.
std::optional<std::string> first_text_model_of_catalog(const toml::table& config) {
    // Each failure on the way, from a missing key to unreadable JSON, answers nullopt, which lets
    // guard_chat_model fall back to removing the model.
    const toml::node* catalog = config.get("model_catalog_json");
    if (catalog == nullptr || !catalog->is_string()) return std::nullopt;
    auto text = atomic_file::read_whole_file(fs::path(catalog->as_string()->get()));
    if (!text) return std::nullopt;
    auto document = json_form::parse_strict(*text);
    if (!document || !document->is_object()) return std::nullopt;
    auto models = document->find("models");
    if (models == document->end() || !models->is_array()) return std::nullopt;
    for (const auto& model : *models) {
        if (!model.is_object()) continue;
        auto slug = model.find("slug");
        // Entries without a text slug are passed over as well. With slugs "gpt-image-1" and
        // "gpt-5" in that order, the answer is "gpt-5".
        if (slug != model.end() && slug->is_string() && !slug->get_ref<const std::string&>().contains("image")) {
            return slug->get<std::string>();
        }
    }
    return std::nullopt;
}

void drop_legacy_environment(toml::table& environment) {
    environment.erase("ZARVO_IMAGE_API_KEY");
    environment.erase("ZARVO_IMAGE_BASE_URL");
}

}  // namespace

std::expected<fs::path, std::string> ensure_codex_dir() {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    fs::path dir = *home / ".codex";
    std::error_code error;
    // A folder that already exists is no error here, so repeated calls succeed. The error_code
    // overload reports failures through `error` instead of throwing.
    fs::create_directories(dir, error);
    if (error) return std::unexpected("创建 .codex 目录失败: " + error.message());
    return dir;
}

// The caller cannot tell a missing file from a broken one, so saving the result over a broken file
// would discard what it held.
toml::table read_leniently(const fs::path& path) {
    auto text = atomic_file::read_whole_file(path);
    if (!text) return {};
    return toml_writer::parse(*text).value_or(toml::table{});
}

std::expected<toml::table, std::string> read_strictly(const fs::path& path) {
    std::error_code error;
    // Checked before reading, because a failed read alone would not tell a missing file, which is
    // fine, from one that must be refused.
    if (!fs::exists(path, error)) return toml::table{};
    auto text = atomic_file::read_whole_file(path);
    if (!text) return std::unexpected("读取 config.toml 失败，未做任何修改: " + text.error());
    auto parsed = toml_writer::parse(*text);
    if (!parsed) return std::unexpected(std::string("config.toml 不是有效的 TOML，为保护现有设置未做任何修改"));
    return std::move(*parsed);
}

void mount_image_skill(toml::table& config, const std::string& skill_markdown_path) {
    auto* skills = child_of_kind<toml::table>(config, "skills");
    if (skills == nullptr) return;
    auto* mounts = child_of_kind<toml::array>(*skills, "config");
    if (mounts == nullptr) return;
    for (auto& element : *mounts) {
        if (names_skill_package(element)) {
            // as_table() cannot be null here, since names_skill_package accepts tables only. Other
            // keys of the record are kept, and the search ends at the first match.
            element.as_table()->insert_or_assign("path", skill_markdown_path);
            element.as_table()->insert_or_assign("enabled", true);
            return;
        }
    }
    mounts->push_back(toml::table{{"enabled", true}, {"path", skill_markdown_path}});
}

std::optional<std::string> guard_chat_model(toml::table& config, const std::optional<std::string>& default_text_model) {
    const toml::node* model = config.get("model");
    // A missing or non-text model, or one without "image" in its name, leaves the configuration
    // untouched. The match is case-sensitive.
    if (model == nullptr || !model->is_string() || !model->as_string()->get().contains("image")) return std::nullopt;

    std::optional<std::string> replacement;
    if (default_text_model) {
        std::string trimmed(trim(*default_text_model));
        if (!trimmed.empty() && !trimmed.contains("image")) replacement = std::move(trimmed);
    }
    // The catalog file is read only when the given default is absent, blank or itself an image
    // model.
    if (!replacement) replacement = first_text_model_of_catalog(config);

    if (replacement) {
        // This replaces the node that `model` points at, so `model` must not be used from here on.
        config.insert_or_assign("model", *replacement);
        return "已自动将 Codex 主对话模型校正为当前套餐默认主推模型: " + *replacement;
    }
    config.erase("model");
    return std::string("已安全移除 Codex 中冲突的生图模型配置，回退为服务提供商原生默认主模型");
}

void set_image_environment(toml::table& config, std::string_view gateway_url, std::string_view api_key) {
    auto* policy = child_of_kind<toml::table>(config, "shell_environment_policy");
    if (policy == nullptr) return;
    auto* environment = child_of_kind<toml::table>(*policy, "set");
    if (environment == nullptr) return;
    // These two are overwritten on each call, so a changed key or address takes effect.
    environment->insert_or_assign("OPENAI_IMAGE_API_KEY", std::string(api_key));
    environment->insert_or_assign("OPENAI_IMAGE_BASE_URL", std::string(gateway_url));
    // The user's own OpenAI settings win; ours only fill a gap.
    environment->insert("OPENAI_API_KEY", std::string(api_key));
    // insert does nothing when the key exists, and the key and the address are decided separately.
    environment->insert("OPENAI_BASE_URL", std::string(gateway_url));
    drop_legacy_environment(*environment);
}

void unmount_image_skill(toml::table& config) {
    // get_as answers null for a missing key and for one of another kind, so unmounting never
    // creates tables, unlike child_of_kind.
    toml::table* skills = config.get_as<toml::table>("skills");
    toml::array* mounts = skills == nullptr ? nullptr : skills->get_as<toml::array>("config");
    if (mounts != nullptr) {
        for (auto it = mounts->begin(); it != mounts->end();) {
            // erase returns the iterator to the element after the removed one; advancing it again
            // would skip a record. All matching records go, not just the first, and the array
            // stays even when emptied.
            it = names_skill_package(*it) ? mounts->erase(it) : it + 1;
        }
    }
    toml::table* policy = config.get_as<toml::table>("shell_environment_policy");
    toml::table* environment = policy == nullptr ? nullptr : policy->get_as<toml::table>("set");
    if (environment != nullptr) drop_legacy_environment(*environment);
}

}  // namespace clients::codex_config
