// ClawBot / OpenClaw: the provider, key and models merged into one openclaw.json.
#include "clients/injection/injector_agents.hpp"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "clients/io/environment.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/text.hpp"
#include "clients/settings.hpp"

namespace clients::injector_agents {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace injector_utils;

// Registers the gateway as a provider in openclaw.json and binds the default agent model to it,
// keeping other providers and settings. The config is read first, so a failed read returns before
// any folder or file is created. The edits go through references into the one config object, which
// is rendered and written at the end. The provider id ties the parts together: it is both the key
// of the entry and the prefix of the default model.
std::expected<StepList, std::string> inject_clawbot(std::string_view gateway_url, std::string_view api_key,
                                                    const std::optional<std::string>& brand_id,
                                                    const std::optional<std::string>& brand_name,
                                                    const std::vector<InjectedModelItem>& models) {
    const std::string provider_id = provider_id_for_brand(brand_id);
    const std::string brand = brand_display_name(brand_name, BlankBrandName::KeepEmpty);
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const fs::path config_path = *home / ".openclaw" / "openclaw.json";
    const json fresh_models = {{"mode", "merge"}, {"providers", json::object()}};
    auto read_config = json_form::read_user_object_file(config_path, json{{"models", fresh_models}});
    if (!read_config) return std::unexpected(read_config.error());
    json config = std::move(*read_config);
    // OpenClaw creates its folder private and its own audit warns about one that is not.
    if (!path_exists(config_path.parent_path()) && ::mkdir(config_path.parent_path().c_str(), 0700) != 0 &&
        errno != EEXIST) {
        return std::unexpected("创建目录失败: " + errno_text(errno));
    }
    // Runs after the mkdir, so a new .openclaw folder already has its 0700 mode by now. The EEXIST
    // test above accepts a folder that appeared between the check and the call.
    if (auto made = ensure_parent_dir(config_path); !made) return std::unexpected(made.error());
    json& models_section = config["models"];
    if (!models_section.is_object()) models_section = fresh_models;
    // Set on each call, replacing another mode the user's file may hold.
    models_section["mode"] = "merge";
    json& providers = models_section["providers"];
    if (!providers.is_object()) providers = json::object();

    const std::string model = first_model_id(models);
    json model_entries = json::array();
    for (const auto& item : models) {
        model_entries.push_back({{"id", item.id}, {"name", item.display_name()}, {"contextWindow", 200000}});
    }
    const json entry = {
        {"baseUrl", gateway_url}, {"apiKey", api_key}, {"api", "openai-completions"}, {"models", model_entries}};
    // Replaces the whole entry under this id; entries under other ids stay.
    providers[provider_id] = entry;
    // The same entry also goes under the fixed id, so a model reference starting with velorium/
    // resolves to the current gateway and key too.
    if (provider_id != "velorium") providers["velorium"] = entry;

    json& agents = config["agents"];
    if (!agents.is_object()) agents = json::object();
    json& defaults = agents["defaults"];
    if (!defaults.is_object()) defaults = json::object();
    // With provider id acme and first model m1 this becomes acme/m1; the part before the slash
    // must match a key in providers.
    defaults["model"] = provider_id + "/" + model;

    auto written = write_if_changed(config_path, json_form::render(config), NewFileAccess::OwnerOnly);
    if (!written) return std::unexpected("写入 ClawBot 配置文件失败: " + written.error());
    return StepList{"已配置 ClawBot 专属供应商 [" + provider_id + "] (" + brand + ") -> " + std::string(gateway_url),
                    "默认智能体模型已绑定为 " + provider_id + "/" + model,
                    "配置文件已保存至: " + path_text(config_path)};
}

}  // namespace clients::injector_agents
