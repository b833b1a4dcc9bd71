// The environment's proxy variables as a GSimpleProxyResolver, else GIO's default.
#include "clients/io/proxy_resolver.hpp"

#include <optional>
#include <string>
#include <vector>

#include "clients/io/environment.hpp"

namespace clients {
namespace {

// The lower-case name first; HTTP_PROXY in upper case is not read (a CGI program's
// environment can carry a "Proxy:" request header under that name).
std::optional<std::string> first_set(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (auto value = environment_value(name)) return value;
    }
    return std::nullopt;
}

// A proxy variable may omit the scheme ("proxy.lan:3128"), which means http.
std::string proxy_uri(const std::string& value) {
    return value.find("://") == std::string::npos ? "http://" + value : value;
}

std::vector<std::string> split_hosts(const std::string& list) {
    std::vector<std::string> hosts;
    std::string current;
    for (char c : list + ",") {
        if (c == ',' || c == ' ') {
            if (!current.empty()) hosts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return hosts;
}

}  // namespace

GProxyResolver* make_proxy_resolver() {
    const auto https = first_set({"https_proxy", "HTTPS_PROXY"});
    const auto http = first_set({"http_proxy"});
    const auto all = first_set({"all_proxy", "ALL_PROXY"});
    if (!https && !http && !all) return G_PROXY_RESOLVER(g_object_ref(g_proxy_resolver_get_default()));

    const std::vector<std::string> ignored = split_hosts(first_set({"no_proxy", "NO_PROXY"}).value_or(""));
    std::vector<const char*> ignore_list;
    for (const auto& host : ignored) {
        // "*" turns the proxy off for every host.
        if (host == "*") return g_simple_proxy_resolver_new("direct://", nullptr);
        ignore_list.push_back(host.c_str());
    }
    ignore_list.push_back(nullptr);
    GProxyResolver* resolver = g_simple_proxy_resolver_new(
        all ? proxy_uri(*all).c_str() : "direct://", const_cast<char**>(ignore_list.data()));
    auto* simple = G_SIMPLE_PROXY_RESOLVER(resolver);
    if (https) g_simple_proxy_resolver_set_uri_proxy(simple, "https", proxy_uri(*https).c_str());
    if (http) g_simple_proxy_resolver_set_uri_proxy(simple, "http", proxy_uri(*http).c_str());
    return resolver;
}

}  // namespace clients
