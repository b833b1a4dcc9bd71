// xdg-open is the desktop's own "open with the default application" tool.
#include "app/shell/page/system_opener.hpp"

#include "clients/io/address_policy.hpp"
#include "clients/io/child_process.hpp"

namespace shell {

bool is_openable_address(std::string_view uri) { return clients::address_policy::is_web_address(uri); }

std::expected<void, std::string> open_in_system_browser(std::string_view uri) {
    if (auto allowed = clients::address_policy::check_web_address(uri); !allowed) return allowed;
    return clients::start_detached({"xdg-open", std::string(uri)});
}

}  // namespace shell
