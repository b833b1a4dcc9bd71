// This machine's addresses that other devices on the local network can reach: the IPv4
// addresses of its interfaces that are up, other than loopback and link-local ones.
#pragma once

#include <string>
#include <vector>

namespace clients::gateway {

// In the order the system lists its interfaces; empty when there is none.
[[nodiscard]] std::vector<std::string> lan_addresses();

}  // namespace clients::gateway
