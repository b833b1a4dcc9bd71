// OpenCode: its credential files, its main configuration and the older-style one. Files
// are read leniently, changed only in the members we own, and written through
// write_if_changed; every one of them holds the key.
#include "clients/injection/injector_agents.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "clients/io/environment.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/text.hpp"
#include "clients/settings.hpp"

namespace clients::injector_agents {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace injector_utils;

namespace {

// Registers the gateway as a model provider in OpenCode's files under the user's home folder.
// inject_opencode derives the provider id, brand, model list and affinity id once, and passes them
// on so that all files agree. It reads the main configuration first, then has the credential files
// written, then merges its provider entries into the configuration and writes it. The older-style
// file comes last and can't affect the result. Step lines are added only after the write they
// report has succeeded.
json opencode_provider_entry(const std::string& brand, std::string_view gateway_url, std::string_view api_key,
                             const json& headers, const std::vector<InjectedModelItem>& models) {
    // Starts as an object so that an empty list would give {} and not null.
    json model_map = json::object();
    // The map is keyed by id, so a repeated id leaves one entry, with the name of its last
    // occurrence.
    for (const auto& model : models) model_map[model.id] = {{"name", model.display_name()}};
    return {
        {"npm", "@ai-sdk/openai-compatible"},
        {"name", brand},
        {"options", {{"baseURL", gateway_url}, {"apiKey", api_key}, {"setCacheKey", true}, {"headers", headers}}},
        {"models", model_map},
    };
}

std::expected<void, std::string> write_opencode_credentials(const fs::path& home, const std::string& provider_id,
                                                            std::string_view api_key) {
    const std::vector<fs::path> known = {home / ".local" / "share" / "opencode" / "auth.json",
                                         home / ".config" / "opencode" / "auth.json",
                                         home / ".opencode" / "auth.json"};
    // The first location is always written, even if it doesn't exist yet; the others only where a
    // file is already present. With just ~/.opencode/auth.json on disk, the targets are the
    // .local/share file and that one.
    std::vector<fs::path> targets = {known.front()};
    for (const auto& path : known) {
        // The std::find test keeps the first location from being added a second time when it
        // exists.
        if (path_exists(path) && std::find(targets.begin(), targets.end(), path) == targets.end()) {
            targets.push_back(path);
        }
    }
    // Every file is read before any is written, so one the user's tools left unreadable
    // stops the injection with nothing changed.
    std::vector<json> contents;
    for (const auto& path : targets) {
        auto credentials = json_form::read_user_object_file(path);
        if (!credentials) return std::unexpected(credentials.error());
        // Pushed in the order of `targets`, because the write loop pairs contents[i] with
        // targets[i].
        contents.push_back(std::move(*credentials));
    }
    const json credential = {{"type", "api"}, {"key", api_key}};
    for (size_t i = 0; i < targets.size(); ++i) {
        const fs::path& path = targets[i];
        if (auto made = ensure_parent_dir(path); !made) return made;
        json& credentials = contents[i];
        // The whole entry under these names is replaced, including any other credential type
        // stored there; entries under other names are kept. If provider_id equals one of the fixed
        // names, the same value is simply assigned twice.
        for (const std::string& name : {provider_id, std::string("velorium"), std::string("openai")}) {
            credentials[name] = credential;
        }
        auto written = write_if_changed(path, json_form::render(credentials), NewFileAccess::OwnerOnly);
        if (!written) return std::unexpected("写入 auth.json 失败 (" + path_text(path) + "): " + written.error());
    }
    return {};
}

// The older-style file is rebuilt whole and is best-effort: a failure changes nothing
// in the result.
void write_opencode_legacy_config(const fs::path& home, const std::string& provider_id, const std::string& brand,
                                  std::string_view gateway_url, std::string_view api_key, const json& headers,
                                  const std::vector<InjectedModelItem>& models) {
    const fs::path path = home / ".opencode" / "config.json";
    if (!ensure_parent_dir(path)) return;
    json model_ids = json::array();
    // Unlike the model map of the main configuration, this is a plain array of ids, so order and
    // duplicates are kept.
    for (const auto& model : models) model_ids.push_back(model.id);
    // Nothing is read or merged here, so members the user added to this file don't carry over to
    // the new one.
    json config = {
        {"api_base_url", gateway_url},
        {"api_key", api_key},
        {"active_provider", provider_id},
        {"model", first_model_id(models)},
        {"custom_headers", headers},
        {"providers",
         {{provider_id, {{"name", brand}, {"base_url", gateway_url}, {"api_key", api_key}, {"models", model_ids}}}}},
    };
    (void)write_if_changed(path, json_form::render(config), NewFileAccess::OwnerOnly);
}

}  // namespace

std::expected<StepList, std::string> inject_opencode(std::string_view gateway_url, std::string_view api_key,
                                                     const std::optional<std::string>& brand_id,
                                                     const std::optional<std::string>& brand_name,
                                                     const std::vector<InjectedModelItem>& given_models) {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const std::string provider_id = provider_id_for_brand(brand_id);
    const std::string brand = brand_display_name(brand_name, BlankBrandName::UseDefault);
    // Replaced here, before anything is derived, so the default model, the model map and the count
    // in the step line all come from the same list.
    const std::vector<InjectedModelItem> models = given_models.empty() ? get_default_fallback_models() : given_models;
    // The model is addressed as provider id, slash, model id, so the part before the slash must
    // match the key under which the entry is stored in `provider`. With an empty given list this
    // ends in "/gpt-6-sol".
    const std::string default_model = provider_id + "/" + first_model_id(models);
    const std::string affinity_id = derive_session_affinity_id("opencode", api_key);
    StepList steps;

    const fs::path config_dir = *home / ".config" / "opencode";
    const fs::path jsonc_path = config_dir / "opencode.jsonc";
    const fs::path json_path = config_dir / "opencode.json";
    // opencode.json is used only when it exists and opencode.jsonc does not. With both present, or
    // neither, the choice is opencode.jsonc.
    const fs::path config_path = path_exists(json_path) && !path_exists(jsonc_path) ? json_path : jsonc_path;
    const json schema_only = {{"$schema", settings::kOpenCodeConfigSchemaUrl}};
    auto read_config = json_form::read_user_object_file(config_path, schema_only);
    // Returning here, before the credential step, means an unreadable configuration leaves every
    // file as it was.
    if (!read_config) return std::unexpected(read_config.error());
    json config = std::move(*read_config);

    if (auto written = write_opencode_credentials(*home, provider_id, api_key); !written) {
        return std::unexpected(written.error());
    }
    steps.push_back("已写入专属 " + brand + " 凭据并清洗 OAuth 缓存");
    if (auto made = ensure_parent_dir(config_path); !made) return std::unexpected(made.error());

    // Added only when missing, so a schema the user chose stays.
    if (!config.contains("$schema")) config["$schema"] = settings::kOpenCodeConfigSchemaUrl;
    // Set unconditionally: a default model the user had picked is replaced on each injection.
    config["model"] = default_model;
    // Starting from a copy of the existing object keeps the user's other providers. A `provider`
    // of any other type is discarded, since named entries can't be added to it.
    json providers = config.contains("provider") && config["provider"].is_object() ? config["provider"] : json::object();

    // One value goes out under three header names, and all three must stay equal to the id
    // reported in the step line below.
    const json headers = {{"Session-Id", affinity_id}, {"X-Session-ID", affinity_id}, {"X-Affinity-Key", affinity_id}};
    const json entry = opencode_provider_entry(brand, gateway_url, api_key, headers, models);
    providers[provider_id] = entry;
    // The names used here match those in write_opencode_credentials, so each entry has its
    // credential; change both places together.
    if (provider_id != "velorium") providers["velorium"] = entry;
    json openai_entry = entry;
    // The `openai` entry has the same options and models but no display name. It is stored last,
    // so if provider_id is itself "openai", this nameless form is the one that remains.
    openai_entry.erase("name");
    providers["openai"] = openai_entry;
    config["provider"] = providers;

    auto written = write_if_changed(config_path, json_form::render(config), NewFileAccess::OwnerOnly);
    // By now the credential files are already written, so this error doesn't mean that nothing
    // changed.
    if (!written) return std::unexpected("写入 OpenCode 配置文件失败: " + written.error());
    steps.push_back("已注册 " + brand + " 专属供应商及套餐动态模型列表 (" + std::to_string(models.size()) + " 个) -> " +
                    std::string(gateway_url));
    steps.push_back("已注入 Prompt Cache 亲和锁定标头: " + affinity_id);
    steps.push_back("默认主模型已配置为 " + default_model);

    // Runs after the required writes and returns nothing, so neither its success nor its failure
    // appears in `steps`.
    write_opencode_legacy_config(*home, provider_id, brand, gateway_url, api_key, headers, models);
    return steps;
}

}  // namespace clients::injector_agents
