// OpenCode, Hermes and ClawBot injection. Files are read leniently, changed only in the
// members we own, and written through write_if_changed; every one of them holds the key.
#include "clients/injection/injector_agents.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "clients/io/environment.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/json_form.hpp"
#include "clients/settings.hpp"
#include "clients/io/text.hpp"
#include "clients/io/path_exists.hpp"

namespace clients::injector_agents {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace injector_utils;

namespace {

// Configures OpenCode, Hermes and ClawBot for the gateway, each through its own entry function
// taking the same five arguments. Each works out the provider id, brand and home folder, builds
// the new text in memory, and writes it with owner-only access. OpenCode and ClawBot merge into
// the JSON they read, while the Hermes files and OpenCode's older config are built afresh. Errors
// come back as one message and stop that client's run, except for OpenCode's older config. The
// YAML quoting is shared by name through the namespace, outside the private helpers.
constexpr std::string_view kHermesWriteFailed = "写入 Hermes 配置文件失败: ";

// ---- OpenCode ----

json opencode_provider_entry(const std::string& brand, std::string_view gateway_url, std::string_view api_key,
                             const json& headers, const std::vector<InjectedModelItem>& models) {
    // Starts as an object so that an empty model list renders as {} and not as null.
    json model_map = json::object();
    // Keyed by model id, so a repeated id leaves one entry with the last name.
    for (const auto& model : models) model_map[model.id] = {{"name", model.display_name()}};
    return {
        {"npm", "@ai-sdk/openai-compatible"},
        {"name", brand},
        {"options", {{"baseURL", gateway_url}, {"apiKey", api_key}, {"setCacheKey", true}, {"headers", headers}}},
        {"models", model_map},
    };
}

// Stores the key in OpenCode's auth.json files. The first known location is written even when
// absent; the other two only when they exist. With just the .opencode file present, two files are
// written: the first location, newly created, and that one.
std::expected<void, std::string> write_opencode_credentials(const fs::path& home, const std::string& provider_id,
                                                            std::string_view api_key) {
    const std::vector<fs::path> known = {home / ".local" / "share" / "opencode" / "auth.json",
                                         home / ".config" / "opencode" / "auth.json",
                                         home / ".opencode" / "auth.json"};
    std::vector<fs::path> targets = {known.front()};
    for (const auto& path : known) {
        // The search skips the first path, which is in the targets from the start and would
        // otherwise be written twice when it exists.
        if (path_exists(path) && std::find(targets.begin(), targets.end(), path) == targets.end()) {
            targets.push_back(path);
        }
    }
    const json credential = {{"type", "api"}, {"key", api_key}};
    for (const auto& path : targets) {
        if (auto made = ensure_parent_dir(path); !made) return made;
        json credentials = json_form::read_object_file(path);
        // Replaces the credentials under these names, including any sign-in stored for openai, and
        // keeps those of other providers. If the provider id is velorium, that name is set twice
        // to the same value.
        for (const std::string& name : {provider_id, std::string("velorium"), std::string("openai")}) {
            credentials[name] = credential;
        }
        auto written = write_if_changed(path, json_form::render(credentials), NewFileAccess::OwnerOnly);
        // The path is part of the message because up to three files share this name.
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
    // Without its folder the file is skipped silently, in line with the best-effort rule above.
    if (!ensure_parent_dir(path)) return;
    json model_ids = json::array();
    // Here models is a plain list of ids, unlike the map from id to name in the main config.
    for (const auto& model : models) model_ids.push_back(model.id);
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

// ---- Hermes ----

std::string hermes_yaml(std::string_view gateway_url, std::string_view api_key, const std::string& provider_id,
                        const std::string& brand, const std::string& model) {
    std::string text;
    // Naming the pair type once lets the other elements be plain braces; it also keeps the values
    // as views instead of copies.
    for (const auto& [key, value] : {std::pair<std::string_view, std::string_view>{"base_url", gateway_url},
                                     {"api_key", api_key},
                                     {"provider", provider_id},
                                     {"provider_name", brand},
                                     {"model", model}}) {
        // Keys are fixed plain words and need no quoting; the values come from outside and do.
        text += std::string(key) + ": " + yaml_double_quoted(value) + "\n";
    }
    return text;
}

}  // namespace

// Turns text into a YAML double-quoted scalar, quotes included, that stays on one line. It walks
// the bytes once: named escapes first, then other ASCII controls, then the few multi-byte
// characters that need escaping, and copies the rest. For example a"b followed by a newline
// becomes "a\"b\n".
std::string yaml_double_quoted(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string value = utf8_lossy(raw);
    std::string out = "\"";
    for (size_t i = 0; i < value.size(); ++i) {
        // Without the cast a signed char would make bytes from 0x80 up negative, and the
        // comparisons with 0xC2, 0xE2 and 0xEF would never match.
        const auto byte = static_cast<unsigned char>(value[i]);
        switch (byte) {
            // In these cases continue moves the for loop to the next byte; the break in default
            // only leaves the switch and goes on to the checks below.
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
            // Has a short escape in YAML, so it is taken here before the general control rule
            // would write it as \x1B.
            case 0x1B: out += "\\e"; continue;
            default: break;
        }
        // Takes the controls the switch left over. The high and low four bits each pick a hex
        // digit: 0x01 gives \x01 and 0x7F gives \x7F.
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
                // Skips the second byte, which is already covered by the escape; the loop's own
                // step moves past the first.
                ++i;
                continue;
            }
        }
        // A byte-order mark inside the text and the noncharacters U+FFFE/U+FFFF are refused
        // by YAML readers when written as they are.
        if (byte == 0xEF && i + 2 < value.size()) {
            const auto middle = static_cast<unsigned char>(value[i + 1]);
            const auto last = static_cast<unsigned char>(value[i + 2]);
            // EF BB BF is U+FEFF, while EF BF BE and EF BF BF are U+FFFE and U+FFFF. Other
            // characters starting with EF fall through and are copied.
            const bool bom = middle == 0xBB && last == 0xBF;
            if (bom || (middle == 0xBF && (last == 0xBE || last == 0xBF))) {
                out += bom ? "\\uFEFF" : last == 0xBE ? "\\uFFFE" : "\\uFFFF";
                // Two bytes here and one from the loop make up the three-byte character.
                i += 2;
                continue;
            }
        }
        if (byte == 0xE2 && i + 2 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0x80) {
            const auto last = static_cast<unsigned char>(value[i + 2]);
            // E2 80 A8 is U+2028 and becomes \L, E2 80 A9 is U+2029 and becomes \P. Neighbours
            // such as E2 80 94, the em dash, are kept.
            if (last == 0xA8 || last == 0xA9) {
                out += last == 0xA8 ? "\\L" : "\\P";
                i += 2;
                continue;
            }
        }
        // Copies one byte only; the remaining bytes of a longer character follow in later rounds,
        // as bytes 0x80 to 0xBF match none of the tests above.
        out += value[i];
    }
    return out + "\"";
}

// Writes the credentials first, then merges provider and default model into the main config, and
// last refreshes the older-style config. A failure in the first two ends the call, so the main
// config is not touched when the credentials could not be stored.
std::expected<StepList, std::string> inject_opencode(std::string_view gateway_url, std::string_view api_key,
                                                     const std::optional<std::string>& brand_id,
                                                     const std::optional<std::string>& brand_name,
                                                     const std::vector<InjectedModelItem>& given_models) {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const std::string provider_id = provider_id_for_brand(brand_id);
    const std::string brand = brand_display_name(brand_name, BlankBrandName::UseDefault);
    const std::vector<InjectedModelItem> models = given_models.empty() ? get_default_fallback_models() : given_models;
    // The same provider id is used as a key in the provider map below, so acme/m1 refers to model
    // m1 of entry acme.
    const std::string default_model = provider_id + "/" + first_model_id(models);
    // Derived once and sent under three header names, so they cannot disagree; the older config
    // gets the same headers.
    const std::string affinity_id = derive_session_affinity_id("opencode", api_key);
    StepList steps;

    if (auto written = write_opencode_credentials(*home, provider_id, api_key); !written) {
        return std::unexpected(written.error());
    }
    steps.push_back("已写入专属 " + brand + " 凭据并清洗 OAuth 缓存");

    const fs::path config_dir = *home / ".config" / "opencode";
    const fs::path jsonc_path = config_dir / "opencode.jsonc";
    const fs::path json_path = config_dir / "opencode.json";
    // Picks opencode.json only when it is the sole one there. With both files, or neither,
    // opencode.jsonc is used, so a second file is never created beside an existing one.
    const fs::path config_path = path_exists(json_path) && !path_exists(jsonc_path) ? json_path : jsonc_path;
    if (auto made = ensure_parent_dir(config_path); !made) return std::unexpected(made.error());

    const json schema_only = {{"$schema", settings::kOpenCodeConfigSchemaUrl}};
    json config = json_form::read_object_file(config_path, schema_only);
    // A schema the user's file already names is kept.
    if (!config.contains("$schema")) config["$schema"] = settings::kOpenCodeConfigSchemaUrl;
    config["model"] = default_model;
    // A working copy, which takes effect only when it is assigned back below. A provider member
    // that is not an object is dropped in favour of an empty one.
    json providers = config.contains("provider") && config["provider"].is_object() ? config["provider"] : json::object();

    const json headers = {{"Session-Id", affinity_id}, {"X-Session-ID", affinity_id}, {"X-Affinity-Key", affinity_id}};
    const json entry = opencode_provider_entry(brand, gateway_url, api_key, headers, models);
    providers[provider_id] = entry;
    // Repeats the entry under the fixed id, so references to velorium models reach the same
    // gateway and key.
    if (provider_id != "velorium") providers["velorium"] = entry;
    // Copied before the name is erased, so the entries stored above keep theirs. The openai id
    // then also leads to the gateway, without being shown under the brand's name.
    json openai_entry = entry;
    openai_entry.erase("name");
    providers["openai"] = openai_entry;
    config["provider"] = providers;

    auto written = write_if_changed(config_path, json_form::render(config), NewFileAccess::OwnerOnly);
    if (!written) return std::unexpected("写入 OpenCode 配置文件失败: " + written.error());
    // Counts the list actually written, which is the fallback one when none was given.
    steps.push_back("已注册 " + brand + " 专属供应商及套餐动态模型列表 (" + std::to_string(models.size()) + " 个) -> " +
                    std::string(gateway_url));
    steps.push_back("已注入 Prompt Cache 亲和锁定标头: " + affinity_id);
    steps.push_back("默认主模型已配置为 " + default_model);

    // Comes after the main config is written and returns nothing, so it cannot turn a finished
    // set-up into an error.
    write_opencode_legacy_config(*home, provider_id, brand, gateway_url, api_key, headers, models);
    return steps;
}

// Tries the three known locations in order with the same values, and answers one step line per
// file handled.
std::expected<StepList, std::string> inject_hermes(std::string_view gateway_url, std::string_view api_key,
                                                   const std::optional<std::string>& brand_id,
                                                   const std::optional<std::string>& brand_name,
                                                   const std::vector<InjectedModelItem>& models) {
    const std::string provider_id = provider_id_for_brand(brand_id);
    const std::string brand = brand_display_name(brand_name, BlankBrandName::KeepEmpty);
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());

    // The variable wins when set; the fallback is the folder it normally names on Windows.
    const fs::path app_data = environment_path("LOCALAPPDATA").value_or(*home / "AppData" / "Local");
    const std::string model = first_model_id(models);
    const fs::path candidates[] = {*home / ".hermes" / "config.yaml", *home / ".hermes" / "config.json",
                                   app_data / "Hermes" / "config.json"};
    StepList steps;
    for (const auto& path : candidates) {
        // The extension alone decides both the format and whether an absent file may be created.
        const bool is_yaml = path.extension() == ".yaml";
        if (!is_yaml && !path_exists(path)) continue;
        if (auto made = ensure_parent_dir(path); !made) return std::unexpected(made.error());
        const std::string text =
            is_yaml ? hermes_yaml(gateway_url, api_key, provider_id, brand, model)
                    : json_form::render(json{{"base_url", gateway_url},
                                             {"api_key", api_key},
                                             {"active_provider", provider_id},
                                             {"provider_name", brand},
                                             {"model", model}});
        // A file that could not be written is reported, never listed as configured.
        auto written = write_if_changed(path, text, NewFileAccess::OwnerOnly);
        // Ends the loop: later candidates are not tried, and files written in earlier rounds stay
        // as they are.
        if (!written) return std::unexpected(std::string(kHermesWriteFailed) + written.error());
        steps.push_back(std::string("已更新 Hermes ") + (is_yaml ? "YAML" : "JSON") + " 配置文件 (" + brand +
                        " 供应商，模型 " + model + "): " + path_text(path));
    }
    return steps;
}

// Merges one provider entry into openclaw.json and makes its first model the agents' default.
// Sections of the wrong type are reset on the way down, so the nested writes work whatever the
// file held there.
std::expected<StepList, std::string> inject_clawbot(std::string_view gateway_url, std::string_view api_key,
                                                    const std::optional<std::string>& brand_id,
                                                    const std::optional<std::string>& brand_name,
                                                    const std::vector<InjectedModelItem>& models) {
    const std::string provider_id = provider_id_for_brand(brand_id);
    const std::string brand = brand_display_name(brand_name, BlankBrandName::KeepEmpty);
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const fs::path config_path = *home / ".openclaw" / "openclaw.json";
    if (auto made = ensure_parent_dir(config_path); !made) return std::unexpected(made.error());

    const json fresh_models = {{"mode", "merge"}, {"providers", json::object()}};
    json config = json_form::read_object_file(config_path, json{{"models", fresh_models}});
    // A reference into config, as are providers, agents and defaults below; writing through them
    // changes what is rendered at the end.
    json& models_section = config["models"];
    if (!models_section.is_object()) models_section = fresh_models;
    models_section["mode"] = "merge";
    json& providers = models_section["providers"];
    if (!providers.is_object()) providers = json::object();

    const std::string model = first_model_id(models);
    json model_entries = json::array();
    for (const auto& item : models) {
        // The context window is the same fixed number for each model, as nothing per model is read
        // for it.
        model_entries.push_back({{"id", item.id}, {"name", item.display_name()}, {"contextWindow", 200000}});
    }
    const json entry = {
        {"baseUrl", gateway_url}, {"apiKey", api_key}, {"api", "openai-completions"}, {"models", model_entries}};
    providers[provider_id] = entry;
    // Skipped for velorium, where the line above has already written this entry.
    if (provider_id != "velorium") providers["velorium"] = entry;

    json& agents = config["agents"];
    if (!agents.is_object()) agents = json::object();
    json& defaults = agents["defaults"];
    if (!defaults.is_object()) defaults = json::object();
    // Only this member of the defaults changes; other agent settings stay.
    defaults["model"] = provider_id + "/" + model;

    auto written = write_if_changed(config_path, json_form::render(config), NewFileAccess::OwnerOnly);
    if (!written) return std::unexpected("写入 ClawBot 配置文件失败: " + written.error());
    // The lines are the same whether the file changed or already had this text, as the flag in the
    // write result is not used.
    return StepList{"已配置 ClawBot 专属供应商 [" + provider_id + "] (" + brand + ") -> " + std::string(gateway_url),
                    "默认智能体模型已绑定为 " + provider_id + "/" + model,
                    "配置文件已保存至: " + path_text(config_path)};
}

}  // namespace clients::injector_agents
