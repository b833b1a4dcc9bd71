// SHA-256 as 64 lower-case hex digits (OpenSSL's digest underneath): of bytes in memory,
// fed piece by piece, or of a whole file read through a fixed-size buffer.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace clients {

[[nodiscard]] std::string sha256_hex(std::string_view bytes);

// A digest fed in pieces, so a large file never has to be held in memory.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(std::string_view bytes);
    // The digest of everything fed; empty when the library failed (it then never matches
    // a recorded digest, so a check built on it fails closed).
    [[nodiscard]] std::string finish_hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The size and digest of what `fd` holds from its current position to its end.
struct StreamDigest {
    std::uint64_t size = 0;
    std::string sha256;
};
[[nodiscard]] std::expected<StreamDigest, std::string> sha256_of_descriptor(int fd);

}  // namespace clients
