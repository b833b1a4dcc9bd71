// Which texts may reach the system opener as addresses. Page texts can come from service
// replies, so only web and mail addresses pass: a `file:` address, a custom scheme or a
// local path could start a program or open a local file.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace clients::address_policy {

// True for http://…, https://… and mailto:… (letter case of the scheme free) with something
// after the scheme, and no control characters anywhere.
[[nodiscard]] bool is_web_address(std::string_view address);

// Nothing for a web address, else the refusal text naming the address.
[[nodiscard]] std::expected<void, std::string> check_web_address(std::string_view address);

}  // namespace clients::address_policy
