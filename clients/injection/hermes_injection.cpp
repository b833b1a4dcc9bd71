// Hermes: its flat YAML file, and the JSON variants an existing set-up may use instead.
#include "clients/injection/injector_agents.hpp"

#include <nlohmann/json.hpp>

#include "clients/io/environment.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/yaml_quote.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/text.hpp"
#include "clients/settings.hpp"

namespace clients::injector_agents {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace injector_utils;

namespace {

// Writes the gateway, key, provider and model into the Hermes config files under the home and
// local application data folders. The YAML file is created if absent, while the JSON variants are
// updated only where they exist already. Each file is rebuilt from the same five values and is not
// read first, so nothing of its old content is merged in. A failure ends the loop and returns its
// message in place of the step lines collected so far.
constexpr std::string_view kHermesWriteFailed = "写入 Hermes 配置文件失败: ";

// Renders one key and quoted value per line, in the fixed order of the list, for example model:
// "m1".
std::string hermes_yaml(std::string_view gateway_url, std::string_view api_key, const std::string& provider_id,
                        const std::string& brand, const std::string& model) {
    std::string text;
    // The first pair spells out its type so that the rest of the list can be written as plain
    // braces. The views point into the arguments, which outlive the loop.
    for (const auto& [key, value] : {std::pair<std::string_view, std::string_view>{"base_url", gateway_url},
                                     {"api_key", api_key},
                                     {"provider", provider_id},
                                     {"provider_name", brand},
                                     {"model", model}}) {
        // Values are quoted because a plain YAML value such as yes, 123 or one with " #" in it
        // could be read as something other than the full string.
        text += std::string(key) + ": " + yaml_double_quoted(value) + "\n";
    }
    return text;
}

}  // namespace

std::expected<StepList, std::string> inject_hermes(std::string_view gateway_url, std::string_view api_key,
                                                   const std::optional<std::string>& brand_id,
                                                   const std::optional<std::string>& brand_name,
                                                   const std::vector<InjectedModelItem>& models) {
    const std::string provider_id = provider_id_for_brand(brand_id);
    const std::string brand = brand_display_name(brand_name, BlankBrandName::KeepEmpty);
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());

    // Without LOCALAPPDATA the usual Windows location below the home folder is used; elsewhere
    // this path normally does not exist and its candidate is skipped.
    const fs::path app_data = environment_path("LOCALAPPDATA").value_or(*home / "AppData" / "Local");
    const std::string model = first_model_id(models);
    const fs::path candidates[] = {*home / ".hermes" / "config.yaml", *home / ".hermes" / "config.json",
                                   app_data / "Hermes" / "config.json"};
    StepList steps;
    for (const auto& path : candidates) {
        const bool is_yaml = path.extension() == ".yaml";
        // Keeps the loop from creating JSON files nobody uses; the YAML path passes even when
        // absent.
        if (!is_yaml && !path_exists(path)) continue;
        if (auto made = ensure_parent_dir(path); !made) return std::unexpected(made.error());
        // The two forms differ in one name: the provider id is called provider in YAML and
        // active_provider in JSON.
        const std::string text =
            is_yaml ? hermes_yaml(gateway_url, api_key, provider_id, brand, model)
                    : json_form::render(json{{"base_url", gateway_url},
                                             {"api_key", api_key},
                                             {"active_provider", provider_id},
                                             {"provider_name", brand},
                                             {"model", model}});
        // A file that could not be written is reported, never listed as configured.
        auto written = write_if_changed(path, text, NewFileAccess::OwnerOnly);
        if (!written) return std::unexpected(std::string(kHermesWriteFailed) + written.error());
        // The flag in the write result is not looked at, so the line also appears for a file that
        // already had this text.
        steps.push_back(std::string("已更新 Hermes ") + (is_yaml ? "YAML" : "JSON") + " 配置文件 (" + brand +
                        " 供应商，模型 " + model + "): " + path_text(path));
    }
    return steps;
}

}  // namespace clients::injector_agents
