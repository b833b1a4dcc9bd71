// SHA-256 of bytes in memory, as 64 lower-case hex digits (OpenSSL's digest underneath).
#pragma once

#include <string>
#include <string_view>

namespace clients {

[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace clients
