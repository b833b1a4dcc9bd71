// Reads the interfaces with getifaddrs.
#include "clients/gateway/lan_addresses.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace clients::gateway {

// Walks the system's interface list once and keeps, as dotted text, the IPv4 address of each entry
// that passes the flag and range filters, without duplicates. A failed getifaddrs gives the same
// empty result as a machine with no such address.
std::vector<std::string> lan_addresses() {
    std::vector<std::string> addresses;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return addresses;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        const std::uint32_t host_order = ntohl(address.s_addr);
        if ((host_order >> 24) == 127 || (host_order >> 16) == 0xA9FE) continue;  // loopback, 169.254/16
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, text, sizeof text) == nullptr) continue;
        if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
    }
    freeifaddrs(interfaces);
    return addresses;
}

}  // namespace clients::gateway
