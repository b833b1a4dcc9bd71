// The local relay: an HTTP server on 127.0.0.1 (or 0.0.0.0 with LAN access) that forwards
// /v1/ requests to the service's gateway with the default plan's key and streams the
// answers back as they come. It runs on a thread of its own with its own GLib main
// context, so a long command on the UI thread never stalls a streamed answer; every
// public method may be called from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clients/gateway/relay_policy.hpp"

namespace clients::gateway {

// What the page asks the relay to be. Read from the page as
// {"port", "allow_lan", "upstream_url", "api_key", "local_key"}; the keys may be empty.
struct GatewaySettings {
    std::uint16_t port = 0;  // 0: any free port (tests); the page sends 1025..65535
    bool allow_lan = false;
    RelayCredentials credentials;

    [[nodiscard]] static std::expected<GatewaySettings, std::string> from_json_value(const nlohmann::json& value);
};

struct GatewayStatus {
    bool is_running = false;
    std::uint16_t port = 0;        // the bound port while running, else the last asked for
    std::string listen_host;       // "127.0.0.1" or "0.0.0.0"; empty while stopped
    bool allow_lan = false;
    std::vector<std::string> lan_ips;  // this machine's LAN addresses, when LAN access is on
};
void to_json(nlohmann::ordered_json& out, const GatewayStatus& status);

class Relay {
public:
    Relay();
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Listens as asked. Already listening on the same port and host: only the upstream
    // and keys change, open streams go on. Otherwise the old listener is closed first;
    // when the new one cannot be opened the relay stays stopped and the error says why:
    // "端口 {} 已被占用" or "无法监听 {}:{}: {system text}".
    [[nodiscard]] std::expected<GatewayStatus, std::string> start(const GatewaySettings& settings);
    // Closes the listener and every open exchange.
    GatewayStatus stop();
    [[nodiscard]] GatewayStatus status() const;

private:
    [[nodiscard]] GatewayStatus current_status() const;  // with the LAN addresses of now

    class Loop;
    std::unique_ptr<Loop> loop_;
    mutable std::mutex mutex_;  // one start or stop at a time
    GatewayStatus status_;
};

}  // namespace clients::gateway
