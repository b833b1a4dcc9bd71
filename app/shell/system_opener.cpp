// xdg-open is the desktop's own "open with the default application" tool.
#include "app/shell/system_opener.hpp"

#include <array>

#include "clients/io/child_process.hpp"

namespace shell {

bool is_openable_address(std::string_view uri) {
    constexpr std::array<std::string_view, 3> kSchemes{"http://", "https://", "mailto:"};
    for (const auto scheme : kSchemes) {
        if (uri.size() > scheme.size()) {
            bool same = true;
            for (size_t i = 0; i < scheme.size() && same; ++i) {
                const char c = uri[i];
                same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == scheme[i];
            }
            if (same) return true;
        }
    }
    return false;
}

std::expected<void, std::string> open_in_system_browser(std::string_view uri) {
    if (!is_openable_address(uri)) return std::unexpected("only http, https and mailto addresses are opened");
    return clients::start_detached({"xdg-open", std::string(uri)});
}

}  // namespace shell
