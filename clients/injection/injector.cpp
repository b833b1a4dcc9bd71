// Entry of configuration injection: the gateway address actually written, and the table
// that sends each client to its injector inside a change scope, so every file it changes
// is first kept in the client's snapshot.
#include "clients/injection/injector.hpp"

#include <array>

#include "clients/catalogue.hpp"
#include "clients/injection/injector_agents.hpp"
#include "clients/io/text.hpp"
#include "clients/settings.hpp"
#include "clients/snapshots/change_scope.hpp"

namespace clients::injector {
using namespace injector_utils;

std::string effective_gateway_url(std::string_view gateway_url) {
    if (gateway_url.contains(settings::kRetiredServiceHostFragment)) return std::string(settings::kLoopbackGatewayUrl);
    std::string_view trimmed = trim(gateway_url);
    return std::string(trimmed.empty() ? settings::kLoopbackGatewayUrl : trimmed);
}

namespace {

using Injector = std::expected<StepList, std::string> (*)(std::string_view, std::string_view,
                                                         const std::optional<std::string>&,
                                                         const std::optional<std::string>&,
                                                         const std::vector<InjectedModelItem>&);

template <std::expected<StepList, std::string> (*Inject)(std::string_view, std::string_view)>
std::expected<StepList, std::string> ignoring_brand_and_models(std::string_view gateway_url, std::string_view api_key,
                                                               const std::optional<std::string>&,
                                                               const std::optional<std::string>&,
                                                               const std::vector<InjectedModelItem>&) {
    return Inject(gateway_url, api_key);
}

struct InjectionClient {
    std::string_view id;
    bool uses_models;  // Claude Desktop's file holds no model list: its plan's models play no part
    Injector inject;
};

const std::array<InjectionClient, 5>& injection_clients() {
    static const std::array<InjectionClient, 5> table = {{
        {"codex", true, inject_codex},
        {"claude", false, ignoring_brand_and_models<inject_claude>},
        {"opencode", true, injector_agents::inject_opencode},
        {"hermes", true, injector_agents::inject_hermes},
        {"clawbot", true, injector_agents::inject_clawbot},
    }};
    return table;
}

const InjectionClient* find_injection_client(std::string_view client_id) {
    auto id = canonical_client_id(client_id);
    if (!id) return nullptr;
    for (const auto& client : injection_clients()) {
        if (client.id == *id) return &client;
    }
    return nullptr;
}

}  // namespace

std::expected<StepList, std::string> inject_client_configuration(
    std::string_view client_id, std::string_view gateway_url, std::string_view api_key,
    const std::optional<std::string>& brand_id, const std::optional<std::string>& brand_name,
    const std::optional<std::vector<InjectedModelItem>>& models) {
    const std::string gateway = effective_gateway_url(gateway_url);
    const InjectionClient* client = find_injection_client(client_id);
    if (auto key = require_api_key(api_key); client != nullptr && !key) return std::unexpected(key.error());
    // Every file the injection changes is first kept in the client's snapshot.
    std::optional<snapshots::ChangeScope> scope;
    if (client != nullptr) scope.emplace(client->id, "inject_client_configuration");
    if (client != nullptr && !client->uses_models) return client->inject(gateway, api_key, brand_id, brand_name, {});

    // The model list is checked before the id: a plan of image models only is refused as such.
    auto text_models = resolve_text_models(models);
    if (!text_models) return std::unexpected(text_models.error());
    if (client == nullptr) return std::unexpected("不支持的客户端类型: " + std::string(client_id));
    return client->inject(gateway, api_key, brand_id, brand_name, *text_models);
}

}  // namespace clients::injector
