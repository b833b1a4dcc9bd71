// What the local relay does with one incoming request, decided from its head alone: forward
// it (to which upstream address, with which Authorization) or refuse it (with which status
// and why). No sockets here, so every rule is testable without a server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace clients::gateway {

// Larger request bodies are refused with 413 before they are read.
inline constexpr std::uint64_t kMaxRequestBody = 32ull * 1024 * 1024;

// What the relay forwards with: the service's gateway base URL (ending in /v1) and the
// default plan's key; `local_key` is the key shown on the screen for LAN devices.
struct RelayCredentials {
    std::string upstream_url;
    std::string plan_key;
    std::string local_key;
};

struct RequestHead {
    std::string_view method;
    std::string_view path;   // as sent, still percent-encoded, without the query
    std::string_view query;  // without "?"; empty when none
    std::string_view host;   // the host the request was addressed to (Host header or absolute URI)
    bool from_loopback = false;
    std::optional<std::string_view> authorization;  // the Authorization header as sent
    bool has_origin = false;                         // sent by a web page
    std::optional<std::uint64_t> content_length;
};

struct Forward {
    std::string url;            // the upstream address
    std::string authorization;  // the Authorization header to send; empty: none
};

struct Refusal {
    unsigned status;
    std::string message;
};

// The relay's own answer at "/": lets the diagnostics tell our relay from another program.
struct OwnAnswer {};

using Decision = std::variant<Forward, Refusal, OwnAnswer>;

[[nodiscard]] Decision decide(const RequestHead& head, const RelayCredentials& credentials);

// True for the hosts a request may be addressed to: IP literals, "localhost" and this
// machine's own names. Any other name means a request meant for somewhere else (or a
// web page that rebound its name to this machine).
[[nodiscard]] bool is_own_host(std::string_view host);

}  // namespace clients::gateway
