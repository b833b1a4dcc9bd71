// The shell's opener: hands a web address to the system's default browser or mail
// program. Only http, https and mailto addresses are opened; anything else is refused.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace shell {

[[nodiscard]] bool is_openable_address(std::string_view uri);

// Starts `xdg-open URI` without waiting for it.
[[nodiscard]] std::expected<void, std::string> open_in_system_browser(std::string_view uri);

}  // namespace shell
