// Codex: its model catalogue file, the provider in config.toml and the key in auth.json.
// Only the keys we own change; everything else in Codex's files is carried over.
#include "clients/injection/injector.hpp"

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "clients/codex/codex_config.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/text.hpp"
#include "clients/io/toml_writer.hpp"

namespace clients::injector {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace injector_utils;

namespace {

// Sets Codex up for the gateway through three files that depend on each other: a generated model
// catalogue, config.toml, which names that catalogue and the provider, and auth.json with the key.
// The two user files are read and parsed first, then edited in memory and written one at a time,
// with a step line for each. One provider id links them: it names the catalogue file, the provider
// table, the selected provider and a key member in auth.json. The helpers build one catalogue
// entry, decide whether the user's model survives, and edit the provider table.
constexpr std::string_view kCodexBaseInstructions =
    "You are Codex, a coding agent. You and the user share the same workspace and collaborate to achieve the "
    "user's goals.";

// Builds the catalogue entry of one model. Only the slug, display name, description and priority
// vary; the limits and capability flags are the same for each model. The position is added to a
// base of 1000, so the first three models get 1000, 1001 and 1002 and the plan's order is kept in
// the numbers.
json codex_catalog_entry(const InjectedModelItem& model, size_t position, const std::string& brand_name) {
    // A const reference is valid here even if display_name returns a temporary, whose life it
    // extends to the end of the function.
    const std::string& display = model.display_name();
    json levels = json::array();
    // The default_reasoning_level below must stay one of these efforts; it is medium now.
    for (const auto& [effort, description] : {std::pair{"none", "Disable Thinking"}, std::pair{"low", "Fast answers"},
                                              std::pair{"medium", "Balanced"}, std::pair{"high", "Deep thinking"}}) {
        levels.push_back({{"description", description}, {"effort", effort}});
    }
    return {
        {"additional_speed_tiers", json::array()},
        {"auto_compact_token_limit", 900000},
        {"availability_nux", nullptr},
        {"base_instructions", kCodexBaseInstructions},
        {"context_window", 1000000},
        {"default_reasoning_level", "medium"},
        {"default_reasoning_summary", "none"},
        {"description", display + " via " + brand_name},
        {"display_name", display},
        {"effective_context_window_percent", 95},
        {"experimental_supported_tools", json::array()},
        {"input_modalities", json::array({"text", "image"})},
        {"max_context_window", 1000000},
        {"priority", 1000 + position},
        {"service_tiers", json::array()},
        {"shell_type", "shell_command"},
        {"slug", model.id},
        {"support_verbosity", false},
        {"supported_in_api", true},
        {"supported_reasoning_levels", levels},
        {"supports_image_detail_original", false},
        {"supports_parallel_tool_calls", false},
        {"supports_reasoning_summaries", true},
        {"supports_search_tool", false},
        {"truncation_policy", {{"limit", 10000}, {"mode", "bytes"}}},
        {"upgrade", nullptr},
        {"use_responses_lite", false},
        {"visibility", "list"},
    };
}

// The current model stays only when it is one of the plan's text models.
bool keeps_current_model(const toml::table& config, const std::vector<InjectedModelItem>& models) {
    // A missing or non-string model counts as not kept, so the caller then writes the plan's first
    // model.
    const toml::node* current = config.get("model");
    if (current == nullptr || !current->is_string()) return false;
    const std::string& id = current->as_string()->get();
    // Checked before the list, so an image model id is turned down even if the list contains it.
    if (is_image_model_id(id)) return false;
    for (const auto& model : models) {
        // The match is exact, including case: a model the user typed in another spelling is
        // replaced.
        if (model.id == id) return true;
    }
    return false;
}

// Edits only the model_providers table: drops the stale entries, creates the table if the key is
// absent, then puts in our entry. The caller sets model_provider to the same provider_id, which is
// how Codex finds this entry.
void set_codex_provider(toml::table& config, const std::string& provider_id, const std::string& brand_name,
                        std::string_view gateway_url, std::string_view api_key) {
    // Entries that would make Codex route around the gateway.
    if (toml::table* providers = config["model_providers"].as_table()) {
        // Erasing a key that is not there does nothing, so no check is needed. Providers under
        // other names are kept.
        for (std::string_view stale : {"openai", "ollama", "lmstudio"}) providers->erase(stale);
        // After a change from velorium to a brand acme, only the acme entry should remain of ours.
        // When the id is velorium itself, the entry is simply replaced below.
        if (provider_id != "velorium") providers->erase("velorium");
    }
    // contains is also true for a value that is not a table, so such a value is not overwritten
    // here and reaches the null check below.
    if (!config.contains("model_providers")) config.insert("model_providers", toml::table{});
    // Looked up again because the table may have been created just now.
    toml::table* providers = config["model_providers"].as_table();
    if (providers == nullptr) return;  // a user's non-table value is left alone
    // The entry is replaced as a whole, so members added to it by hand do not survive. The key is
    // stored in it, which is why config.toml is written with owner-only access.
    providers->insert_or_assign(provider_id, toml::table{
                                                 {"name", brand_name},
                                                 {"base_url", std::string(gateway_url)},
                                                 {"wire_api", "responses"},
                                                 {"requires_openai_auth", false},
                                                 {"supports_websockets", false},
                                                 {"experimental_bearer_token", std::string(api_key)},
                                             });
}

}  // namespace

// Goes through reading, catalogue, config.toml and auth.json in that order and returns at the
// first failure. It does not itself undo files written before that point.
std::expected<StepList, std::string> inject_codex(std::string_view gateway_url, std::string_view api_key,
                                                  const std::optional<std::string>& brand_id,
                                                  const std::optional<std::string>& brand_name,
                                                  const std::vector<InjectedModelItem>& given_models) {
    auto codex_folder = codex_config::ensure_codex_dir();
    if (!codex_folder) return std::unexpected(codex_folder.error());
    const fs::path& codex_dir = *codex_folder;

    const std::string provider_id = provider_id_for_brand(brand_id);
    const std::string brand = brand_display_name(brand_name, BlankBrandName::UseDefault);
    // An empty list is swapped for the fallback models, so the catalogue and the default model are
    // both taken from the same list.
    const std::vector<InjectedModelItem> models = given_models.empty() ? get_default_fallback_models() : given_models;
    // Provider id acme gives acme-model-catalog.json, so each brand has a catalogue file of its
    // own.
    const std::string catalog_name = provider_id + "-model-catalog.json";
    const fs::path catalog_path = codex_dir / catalog_name;
    const fs::path config_path = codex_dir / "config.toml";
    const fs::path auth_path = codex_dir / "auth.json";
    // Both files are read before anything is written: one the user's tools left
    // unreadable stops the injection with nothing changed, instead of being rebuilt from
    // the keys we own and losing the user's settings.
    auto read_config = codex_config::read_strictly(config_path);
    if (!read_config) return std::unexpected(read_config.error());
    toml::table config = std::move(*read_config);
    auto read_auth = json_form::read_user_object_file(auth_path);
    if (!read_auth) return std::unexpected(read_auth.error());
    json auth = std::move(*read_auth);
    StepList steps;

    json entries = json::array();
    for (size_t i = 0; i < models.size(); ++i) entries.push_back(codex_catalog_entry(models[i], i, brand));
    // Written before config.toml, so the path stored there already points at a finished file. It
    // holds no key and is therefore written without the owner-only access the other two ask for.
    auto catalog_written = write_if_changed(catalog_path, json_form::render(json{{"models", entries}}));
    if (!catalog_written) return std::unexpected("写入 Codex 专属模型目录失败: " + catalog_written.error());
    // The value inside the result tells whether the file was written (true) or already had this
    // text (false); an error was handled above.
    steps.push_back(std::string(*catalog_written ? "已生成" : "无变化，跳过") + " Codex 专属模型目录: " + catalog_name);

    config.insert_or_assign("model_provider", provider_id);
    config.insert_or_assign("forced_login_method", "api");
    config.insert_or_assign("openai_base_url", std::string(gateway_url));
    // The full path is stored, not just the file name used in the step line.
    config.insert_or_assign("model_catalog_json", path_text(catalog_path));
    // A user on the plan's second model stays on it; one whose model is not in the new plan is
    // moved to the first.
    if (!keeps_current_model(config, models)) config.insert_or_assign("model", first_model_id(models));
    set_codex_provider(config, provider_id, brand, gateway_url, api_key);
    // Rendering can fail, and it is done before the write so that config.toml then keeps its old
    // text.
    auto config_text = toml_writer::render(config);
    if (!config_text) return std::unexpected("序列化 config.toml 失败: " + config_text.error());
    auto config_written = write_if_changed(config_path, *config_text, NewFileAccess::OwnerOnly);
    if (!config_written) return std::unexpected("写入 config.toml 失败: " + config_written.error());
    steps.push_back(std::string(*config_written ? "已配置" : "无变化，跳过") + " Codex config.toml 供应商 [" +
                    provider_id + "] (" + brand + ") 与 API 模式");

    auth["auth_mode"] = "apikey";
    auth["tokens"] = nullptr;  // stored sign-in tokens would pull Codex back into its own login
    auth["OPENAI_API_KEY"] = api_key;
    // Provider id acme gives acme_api_key. For velorium this is the same member as the next line
    // sets, with the same value.
    auth[provider_id + "_api_key"] = api_key;
    auth["velorium_api_key"] = api_key;
    // Only the members set above change; others read from auth.json are rendered back with them.
    auto auth_written = write_if_changed(auth_path, json_form::render(auth), NewFileAccess::OwnerOnly);
    if (!auth_written) return std::unexpected("写入 auth.json 失败: " + auth_written.error());
    steps.push_back(*auth_written ? "已注入 Codex auth.json 凭据并清理 OAuth 登录循环标记"
                                  : "Codex auth.json 凭据无变化，跳过");
    return steps;
}

}  // namespace clients::injector
