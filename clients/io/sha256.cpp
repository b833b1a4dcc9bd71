// SHA-256 through OpenSSL's EVP interface, one-shot or incremental.
#include "clients/io/sha256.hpp"

#include <array>
#include <cerrno>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

#include "clients/io/errno_text.hpp"

namespace clients {
namespace {

std::string hex(const unsigned char* digest, unsigned int length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0F];
    }
    return out;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finish_hex();
}

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // Initialisation or an update fails only when the library cannot allocate.
    bool ok = md != nullptr && EVP_DigestInit_ex(md, EVP_sha256(), nullptr) == 1;
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
    if (context_->ok && !bytes.empty()) context_->ok = EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) == 1;
}

std::string Sha256::finish_hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!context_->ok || EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1) return {};
    context_->ok = false;  // a finished context takes no more input
    return hex(digest.data(), length);
}

std::expected<StreamDigest, std::string> sha256_of_descriptor(int fd) {
    constexpr std::size_t kBufferSize = 1 << 16;
    std::vector<char> buffer(kBufferSize);
    Sha256 digest;
    StreamDigest out;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        if (n == 0) break;
        digest.update({buffer.data(), static_cast<std::size_t>(n)});
        out.size += static_cast<std::uint64_t>(n);
    }
    out.sha256 = digest.finish_hex();
    return out;
}

}  // namespace clients
