// The secret comes from getrandom(2), which blocks only before the kernel's pool is ready.
#include "app/shell/bridge/session_secret.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace shell {

std::expected<std::string, std::string> make_session_secret() {
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::string("cannot read random bytes: ") + std::strerror(errno));
        }
        filled += static_cast<size_t>(got);
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const unsigned char b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0xf];
    }
    return text;
}

bool is_session_secret(std::string_view given, std::string_view secret) {
    if (secret.empty() || given.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < given.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return difference == 0;
}

}  // namespace shell
