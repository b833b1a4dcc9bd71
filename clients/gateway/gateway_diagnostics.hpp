// The network check's native items: the relay's port answers on loopback, Codex's
// config.toml and auth.json carry our provider and the plan's key, and the service's
// gateway answers GET /models (with the time it took). The fourth item, the plan's quota,
// is the page's: it holds the quota the service sent.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "clients/gateway/relay.hpp"

namespace clients::gateway {

struct DiagnosticResult {
    std::string id;      // "diag-port", "diag-config", "diag-network"
    bool ok = false;
    std::string detail;  // what was found, or why the item failed
    std::optional<std::int64_t> elapsed_ms;  // the gateway's answer time
};
void to_json(nlohmann::ordered_json& out, const DiagnosticResult& result);

// Runs the three checks one after another; each waits at most a few seconds.
// `brand_id` gives the provider id as the injection derives it ("zarvo_ai" when absent).
[[nodiscard]] std::vector<DiagnosticResult> run_gateway_diagnostics(const GatewaySettings& settings,
                                                                    const std::optional<std::string>& brand_id);

}  // namespace clients::gateway
