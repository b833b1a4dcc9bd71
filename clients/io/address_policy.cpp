// The allow-list of addresses handed to the opener (see the header for why).
#include "clients/io/address_policy.hpp"

#include <algorithm>
#include <array>

namespace clients::address_policy {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) { return p == lower(t); });
}

bool has_control_character(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

bool is_web_address(std::string_view address) {
    constexpr std::array<std::string_view, 3> kPrefixes{"http://", "https://", "mailto:"};
    if (has_control_character(address)) return false;
    return std::ranges::any_of(kPrefixes, [&](std::string_view prefix) {
        return address.size() > prefix.size() && starts_with_ignoring_case(address, prefix);
    });
}

std::expected<void, std::string> check_web_address(std::string_view address) {
    if (is_web_address(address)) return {};
    return std::unexpected("只能打开 http、https 和 mailto 地址，已拒绝: " + std::string(address));
}

}  // namespace clients::address_policy
