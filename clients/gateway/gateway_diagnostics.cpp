// The three native checks of the network check. Each answers with what it found; a
// failing one says why, so the page can show the reason instead of a pass.
#include "clients/gateway/gateway_diagnostics.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "clients/codex/codex_config.hpp"
#include "clients/injection/injector_utils.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/path_exists.hpp"

namespace clients::gateway {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kCheckTimeoutSeconds = 8;

struct HttpAnswer {
    unsigned status = 0;
    std::string body;
    std::int64_t elapsed_ms = 0;
};

// One GET with a session of its own on the calling thread (a pool worker), waiting at
// most kCheckTimeoutSeconds.
std::expected<HttpAnswer, std::string> http_get(const std::string& url, const std::string& authorization) {
    std::unique_ptr<SoupSession, decltype(&g_object_unref)> session(
        soup_session_new_with_options("timeout", kCheckTimeoutSeconds, nullptr), &g_object_unref);
    SoupMessage* raw = soup_message_new("GET", url.c_str());
    if (raw == nullptr) return std::unexpected(std::string("地址无效: ") + url);
    std::unique_ptr<SoupMessage, decltype(&g_object_unref)> message(raw, &g_object_unref);
    if (!authorization.empty()) {
        soup_message_headers_replace(soup_message_get_request_headers(raw), "Authorization", authorization.c_str());
    }
    const auto started = std::chrono::steady_clock::now();
    GError* error = nullptr;
    GBytes* bytes = soup_session_send_and_read(session.get(), raw, nullptr, &error);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (bytes == nullptr) {
        std::string text = error->message;
        g_error_free(error);
        return std::unexpected(std::move(text));
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    HttpAnswer answer{soup_message_get_status(raw), std::string(data == nullptr ? "" : data, size),
                      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()};
    g_bytes_unref(bytes);
    return answer;
}

DiagnosticResult check_port(std::uint16_t port) {
    DiagnosticResult result{"diag-port", false, {}, std::nullopt};
    auto answer = http_get(std::string("http://127.0.0.1:") + std::to_string(port) + "/", {});
    if (!answer) {
        result.detail = std::string("端口 ") + std::to_string(port) + " 无应答: " + answer.error();
    } else if (answer->status != SOUP_STATUS_OK || answer->body.find("\"local_relay\"") == std::string::npos) {
        result.detail = std::string("端口 ") + std::to_string(port) + " 上应答的不是本地网关 (HTTP " + std::to_string(answer->status) + ")";
    } else {
        result.ok = true;
        result.detail = std::string("127.0.0.1:") + std::to_string(port) + " 应答正常";
    }
    return result;
}

// Empty when the file carries `key` under every member the injection writes it to.
std::string check_codex_files(const fs::path& codex_dir, const std::string& provider_id, const std::string& key) {
    const fs::path config_path = codex_dir / "config.toml";
    const fs::path auth_path = codex_dir / "auth.json";
    if (!path_exists(config_path)) return "未找到 config.toml";
    if (!path_exists(auth_path)) return "未找到 auth.json";
    auto config = codex_config::read_strictly(config_path);
    if (!config) return config.error();
    if ((*config)["model_provider"].value_or(std::string()) != provider_id) {
        return std::string("config.toml 的 model_provider 不是 ") + provider_id;
    }
    const auto token = (*config)["model_providers"][provider_id]["experimental_bearer_token"].value<std::string>();
    if (!token) return std::string("config.toml 中缺少供应商 [") + provider_id + "] 的密钥";
    if (*token != key) return "config.toml 中的密钥与默认套餐不一致";
    const nlohmann::json auth = json_form::read_object_file(auth_path);
    const auto stored = auth.find("OPENAI_API_KEY");
    if (stored == auth.end() || !stored->is_string()) return "auth.json 中缺少 OPENAI_API_KEY";
    if (stored->get<std::string>() != key) return "auth.json 中的密钥与默认套餐不一致";
    return {};
}

DiagnosticResult check_codex(const std::string& key, const std::optional<std::string>& brand_id) {
    DiagnosticResult result{"diag-config", false, {}, std::nullopt};
    auto home = home_or_error();
    if (!home) {
        result.detail = home.error();
        return result;
    }
    if (key.empty()) {
        result.detail = "未绑定默认套餐，无法核对密钥";
        return result;
    }
    const std::string provider_id = injector_utils::provider_id_for_brand(brand_id);
    result.detail = check_codex_files(*home / ".codex", provider_id, key);
    result.ok = result.detail.empty();
    if (result.ok) result.detail = std::string("config.toml 与 auth.json 均指向 [") + provider_id + "] 并携带当前密钥";
    return result;
}

DiagnosticResult check_gateway(const RelayCredentials& credentials) {
    DiagnosticResult result{"diag-network", false, {}, std::nullopt};
    if (credentials.upstream_url.empty()) {
        result.detail = "未配置网关地址";
        return result;
    }
    std::string url = credentials.upstream_url;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += "/models";
    auto answer = http_get(url, credentials.plan_key.empty() ? std::string() : "Bearer " + credentials.plan_key);
    if (!answer) {
        result.detail = std::string("无法连接网关: ") + answer.error();
        return result;
    }
    result.elapsed_ms = answer->elapsed_ms;
    result.ok = SOUP_STATUS_IS_SUCCESSFUL(answer->status);
    result.detail = result.ok ? std::string("GET /models 用时 ") + std::to_string(answer->elapsed_ms) + " ms"
                              : std::string("GET /models 返回 HTTP ") + std::to_string(answer->status);
    return result;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const DiagnosticResult& result) {
    out = nlohmann::ordered_json::object();
    out["id"] = result.id;
    out["ok"] = result.ok;
    out["detail"] = result.detail;
    out["elapsed_ms"] = result.elapsed_ms ? nlohmann::ordered_json(*result.elapsed_ms) : nlohmann::ordered_json();
}

std::vector<DiagnosticResult> run_gateway_diagnostics(const GatewaySettings& settings,
                                                      const std::optional<std::string>& brand_id) {
    return {check_port(settings.port), check_codex(settings.credentials.plan_key, brand_id),
            check_gateway(settings.credentials)};
}

}  // namespace clients::gateway
