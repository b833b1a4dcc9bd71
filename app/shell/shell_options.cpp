// Parsing and checking the desktop options.
#include "app/shell/shell_options.hpp"

#include <cstdlib>

namespace shell {
namespace {

constexpr std::string_view kApiOrigin = "--api-origin";
constexpr std::string_view kAutomation = "--automation";

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool valid_port(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

std::expected<void, std::string> check_authority(std::string_view authority) {
    if (authority.empty()) return std::unexpected("the origin has no host");
    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::unexpected("the IPv6 address is not closed with ]");
        host = authority.substr(1, close - 1);
        const auto rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::unexpected("unexpected text after the IPv6 address");
            port = rest.substr(1);
            if (!valid_port(port)) return std::unexpected("the port must be a number from 1 to 65535");
        }
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return std::unexpected("the IPv6 address is not valid");
        }
        return {};
    }
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!valid_port(port)) return std::unexpected("the port must be a number from 1 to 65535");
    }
    if (host.empty()) return std::unexpected("the origin has no host");
    for (const char c : host) {
        if (!is_host_char(c)) return std::unexpected("the host may hold only letters, digits, '-' and '.'");
    }
    return {};
}

}  // namespace

bool is_desktop_option(std::string_view argument) {
    return argument == kAutomation || argument == kApiOrigin || argument.starts_with(std::string(kApiOrigin) + "=");
}

std::expected<std::string, std::string> normalize_api_origin(std::string_view text) {
    std::string scheme;
    if (const auto sep = text.find("://"); sep != std::string_view::npos) {
        for (const char c : text.substr(0, sep)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        text.remove_prefix(sep + 3);
    }
    if (scheme != "http" && scheme != "https") {
        return std::unexpected("the API origin must start with http:// or https://");
    }
    if (text.ends_with('/')) text.remove_suffix(1);
    if (text.find_first_of("/?#") != std::string_view::npos) {
        return std::unexpected("the API origin must not have a path, query or fragment");
    }
    if (text.find('@') != std::string_view::npos) return std::unexpected("the API origin must not hold a user name");
    if (auto checked = check_authority(text); !checked) return std::unexpected(checked.error());
    return scheme + "://" + std::string(text);
}

std::expected<ShellOptions, std::string> parse_shell_options(std::span<char* const> args) {
    ShellOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::optional<std::string_view> origin;
        if (arg == kAutomation) {
            options.automation = true;
        } else if (arg == kApiOrigin) {
            if (i + 1 >= args.size()) return std::unexpected("--api-origin needs a URL, e.g. --api-origin http://127.0.0.1:8787");
            origin = args[++i];
        } else if (arg.starts_with(std::string(kApiOrigin) + "=")) {
            origin = arg.substr(kApiOrigin.size() + 1);
        } else {
            return std::unexpected("unknown option: " + std::string(arg) + " (see zarvo-ai --help)");
        }
        if (origin) {
            auto normalized = normalize_api_origin(*origin);
            if (!normalized) return std::unexpected("--api-origin " + std::string(*origin) + ": " + normalized.error());
            options.api_origin = *normalized;
        }
    }
    const char* report = std::getenv("ZARVO_REPORT_LOAD");
    options.report_load = report != nullptr && std::string_view(report) == "1";
    return options;
}

}  // namespace shell
