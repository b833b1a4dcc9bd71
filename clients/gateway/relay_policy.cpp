// The relay's rules for one request: only /v1/ paths, only addressed to this machine, bodies
// up to 32 MiB, and a key rule that lets loopback tools in without a key but keeps LAN
// devices out unless they carry the plan's key or the local one.
#include "clients/gateway/relay_policy.hpp"

#include <glib.h>

#include <memory>

#include "clients/io/text.hpp"

namespace clients::gateway {
namespace {

// Compares two keys without stopping at the first difference, so the time taken says
// nothing about how much of a guessed key was right.
bool same_key(std::string_view given, std::string_view expected) {
    if (expected.empty() || given.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    return difference == 0;
}

// The key of an Authorization header: what follows "Bearer " (any case), else the whole
// value; surrounding blanks dropped.
std::string_view bearer_token(std::string_view authorization) {
    authorization = trim(authorization);
    constexpr std::string_view kScheme = "bearer ";
    if (authorization.size() >= kScheme.size() && ascii_lower(authorization.substr(0, kScheme.size())) == kScheme) {
        authorization.remove_prefix(kScheme.size());
    }
    return trim(authorization);
}

// A path whose decoded segments include "." or ".." could climb out of /v1 upstream.
bool has_dot_segment(std::string_view path) {
    std::unique_ptr<char, decltype(&g_free)> decoded(
        g_uri_unescape_segment(path.data(), path.data() + path.size(), nullptr), &g_free);
    if (!decoded) return true;  // an escape that decodes to NUL or is malformed
    std::string_view text(decoded.get());
    while (!text.empty()) {
        const auto slash = text.find('/');
        const auto segment = text.substr(0, slash);
        if (segment == "." || segment == "..") return true;
        if (slash == std::string_view::npos) break;
        text.remove_prefix(slash + 1);
    }
    return false;
}

Refusal refuse(unsigned status, std::string message) { return Refusal{status, std::move(message)}; }

}  // namespace

bool is_own_host(std::string_view host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) return false;
    const std::string name = ascii_lower(host);
    if (g_hostname_is_ip_address(name.c_str())) return true;
    if (name == "localhost") return true;
    const std::string own = ascii_lower(g_get_host_name());
    return name == own || name == own + ".local";
}

Decision decide(const RequestHead& head, const RelayCredentials& credentials) {
    if (head.method == "CONNECT") return refuse(405, "the local relay is not a proxy");
    if (!is_own_host(head.host)) return refuse(403, "the local relay only answers requests addressed to this machine");
    if (head.path == "/") {
        if (head.method == "GET" || head.method == "HEAD") return OwnAnswer{};
        return refuse(405, "only GET is answered here");
    }
    if (head.path != "/v1" && !head.path.starts_with("/v1/")) {
        return refuse(404, "the local relay forwards /v1/ only");
    }
    if (has_dot_segment(head.path)) return refuse(400, "the path must not contain . or .. segments");
    if (head.content_length && *head.content_length > kMaxRequestBody) {
        return refuse(413, "request bodies are limited to 32 MiB");
    }

    // The key rule. The local key always stands for the plan's key; a LAN device must show
    // one of the two; a loopback tool may bring its own key or none.
    std::string authorization;
    const std::string_view token = head.authorization ? bearer_token(*head.authorization) : std::string_view{};
    const bool plan_key_given = same_key(token, credentials.plan_key);
    if (same_key(token, credentials.local_key) || (!head.from_loopback && plan_key_given)) {
        if (!credentials.plan_key.empty()) authorization = "Bearer " + credentials.plan_key;
    } else if (!head.from_loopback) {
        return refuse(401, "LAN devices must send the plan's API key or the relay's local key");
    } else if (head.authorization && !token.empty()) {
        authorization = std::string(*head.authorization);
    } else if (head.has_origin) {
        // A web page may reach loopback too; it must not spend the plan's quota unasked.
        return refuse(403, "requests from web pages must carry their own API key");
    } else if (!credentials.plan_key.empty()) {
        authorization = "Bearer " + credentials.plan_key;
    }

    if (credentials.upstream_url.empty()) return refuse(503, "no default plan is bound to the local relay yet");
    std::string url(credentials.upstream_url);
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += head.path.substr(3);  // the part after "/v1"
    if (!head.query.empty()) {
        url += '?';
        url += head.query;
    }
    return Forward{std::move(url), std::move(authorization)};
}

}  // namespace clients::gateway
