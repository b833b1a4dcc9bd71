// The desktop program's command-line options: an origin override for the page's own
// service requests and the automation (WebDriver) mode.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct ShellOptions {
    // Written to the page's local storage before its scripts run.
    std::optional<std::string> api_origin;
    // Started by WebKitWebDriver: allow remote automation of the web view.
    bool automation = false;
    // Print a timestamp when the page has loaded (for start-up measurements).
    bool report_load = false;
};

// Whether an argument belongs to the desktop program rather than to the CLI verbs.
[[nodiscard]] bool is_desktop_option(std::string_view argument);

// Reads `--api-origin URL` (or `--api-origin=URL`) and `--automation`; the environment
// variable ZARVO_REPORT_LOAD=1 turns on the load report.
[[nodiscard]] std::expected<ShellOptions, std::string> parse_shell_options(std::span<char* const> args);

// An http(s) origin: scheme, host and optional port, without path, query or user part;
// one trailing slash is dropped. Returns the normalized origin or what is wrong.
[[nodiscard]] std::expected<std::string, std::string> normalize_api_origin(std::string_view text);

}  // namespace shell
