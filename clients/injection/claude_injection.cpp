// Claude Desktop: the gateway and key as environment of claude_desktop_config.json, the
// rest of the file carried over.
#include "clients/injection/injector.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "clients/io/atomic_file.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/json_form.hpp"
#include "clients/snapshots/change_scope.hpp"

namespace clients::injector {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace injector_utils;

// Points Claude Desktop at the gateway by setting two variables in its JSON config under the home
// folder, leaving the other members as they were read. The config is read and edited in memory,
// rendered once, recorded with the snapshots and then swapped in. A failed read returns before the
// backup, so an unreadable file is left as it is.
std::expected<StepList, std::string> inject_claude(std::string_view gateway_url, std::string_view api_key) {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const fs::path folder = *home / "Library" / "Application Support" / "Claude";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected("创建 Claude 目录失败: " + error.message());

    const fs::path config_path = folder / "claude_desktop_config.json";
    auto read_config = json_form::read_user_object_file(config_path);
    if (!read_config) return std::unexpected(read_config.error());
    json config = std::move(*read_config);
    backup_file_if_exists(config_path);  // on every call, changed or not
    // operator[] adds a missing member as null, so an absent section and one of the wrong type
    // both end up as an empty object.
    if (!config["mcpServers"].is_object()) config["mcpServers"] = json::object();
    json& env = config["env"];
    if (!env.is_object()) env = json::object();
    env["ANTHROPIC_BASE_URL"] = gateway_url;
    env["ANTHROPIC_API_KEY"] = api_key;
    const std::string rendered = json_form::render(config);
    // Must come before the replacement and gets the same text; if recording fails, the config is
    // not replaced.
    if (auto recorded = snapshots::before_write(config_path, rendered); !recorded) {
        return std::unexpected("写入 claude_desktop_config.json 失败: " + recorded.error());
    }
    auto written = atomic_file::replace_file(config_path, rendered, NewFileAccess::OwnerOnly);
    if (!written) return std::unexpected("写入 claude_desktop_config.json 失败: " + written.error());
    return StepList{"已配置 Claude Desktop API 直连与环境变量 -> " + std::string(gateway_url)};
}

}  // namespace clients::injector
