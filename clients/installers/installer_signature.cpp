// Reading the signature trailer and verifying it with OpenSSL 3 (EVP, Ed25519).
#include "clients/installers/installer_signature.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "clients/io/errno_text.hpp"
#include "clients/io/unique_fd.hpp"
#include "clients/settings.hpp"
#include "clients/io/text.hpp"

namespace clients::installer_signature {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

constexpr size_t kLengthSize = 8;


// Reads exactly size bytes at offset; short files and EINTR are handled here.
bool read_at(int fd, unsigned char* out, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

uint64_t read_le64(const unsigned char* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

void append_le64(std::vector<unsigned char>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::expected<std::array<unsigned char, 64>, std::string> payload_digest(int fd, uint64_t payload_size) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha512(), nullptr) != 1) {
        return std::unexpected("OpenSSL 无法计算摘要");
    }
    std::vector<unsigned char> buffer(1 << 20);
    uint64_t done = 0;
    while (done < payload_size) {
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(buffer.size(), payload_size - done));
        if (!read_at(fd, buffer.data(), chunk, static_cast<off_t>(done))) {
            return std::unexpected("无法读取文件: " + errno_text(errno));
        }
        EVP_DigestUpdate(context.get(), buffer.data(), chunk);
        done += chunk;
    }
    std::array<unsigned char, 64> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        return std::unexpected("OpenSSL 无法计算摘要");
    }
    return digest;
}

bool signature_matches(const PublicKey& publisher, const unsigned char* signature,
                       const std::vector<unsigned char>& message) {
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publisher.data(), publisher.size()),
            &EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context) return false;
    // Ed25519 signs the message itself: no separate digest is named.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), signature, kSignatureSize, message.data(), message.size()) == 1;
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key_hex(std::string_view hex) {
    if (hex.size() != 2 * kPublicKeySize) {
        return std::unexpected("公钥应为 64 位十六进制数字");
    }
    PublicKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        int high = hex_value(hex[2 * i]);
        int low = hex_value(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::unexpected("公钥应为 64 位十六进制数字");
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return key;
}

std::expected<PublicKey, std::string> trusted_publisher_key() {
    if constexpr (settings::kInstallerKeyOverrideAllowed) {
        if (const char* value = std::getenv(std::string(settings::kInstallerKeyOverrideVariable).c_str())) {
            auto key = parse_public_key_hex(value);
            if (!key) {
                return std::unexpected("环境变量 " + std::string(settings::kInstallerKeyOverrideVariable) +
                                       " 无效: " + key.error());
            }
            return key;
        }
    }
    auto key = parse_public_key_hex(settings::kInstallerPublisherKeyHex);
    if (!key) return std::unexpected("内置的发布者公钥无效: " + key.error());
    return key;
}

std::expected<void, std::string> verify_image(const std::filesystem::path& image, const PublicKey& publisher) {
    UniqueFd file(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::unexpected("无法读取文件: " + errno_text(errno));
    struct stat info{};
    if (::fstat(file.get(), &info) != 0) return std::unexpected("无法读取文件: " + errno_text(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected("不是普通文件");

    const uint64_t size = static_cast<uint64_t>(info.st_size);
    constexpr std::string_view kUnsigned = "未找到发布者签名（镜像未签名或下载不完整）";
    if (size < kTrailerSize) return std::unexpected(std::string(kUnsigned));
    std::array<unsigned char, kTrailerSize> trailer{};
    if (!read_at(file.get(), trailer.data(), trailer.size(), static_cast<off_t>(size - kTrailerSize))) {
        return std::unexpected("无法读取文件: " + errno_text(errno));
    }
    const unsigned char* signature = trailer.data();
    const unsigned char* signer = signature + kSignatureSize;
    const unsigned char* length = signer + kPublicKeySize;
    const unsigned char* magic = length + kLengthSize;
    if (std::memcmp(magic, kTrailerMagic.data(), kTrailerMagic.size()) != 0) {
        return std::unexpected(std::string(kUnsigned));
    }
    const uint64_t payload_size = read_le64(length);
    if (payload_size != size - kTrailerSize) {
        return std::unexpected("签名记录的长度与文件不符（文件不完整或被追加了内容）");
    }
    if (std::memcmp(signer, publisher.data(), publisher.size()) != 0) {
        return std::unexpected("签名者不是本程序的发布者");
    }

    auto digest = payload_digest(file.get(), payload_size);
    if (!digest) return std::unexpected(digest.error());
    std::vector<unsigned char> message(kSignedMessagePrefix.begin(), kSignedMessagePrefix.end());
    append_le64(message, payload_size);
    message.insert(message.end(), digest->begin(), digest->end());
    if (!signature_matches(publisher, signature, message)) {
        return std::unexpected("签名与内容不符（文件已被改动）");
    }
    return {};
}

std::string not_verified_message(const std::filesystem::path& reported_as, std::string_view reason) {
    return std::string(kNotVerifiedPrefix) + path_text(reported_as) + " (" + std::string(reason) + ")";
}

std::expected<void, std::string> verify_installer_image(const std::filesystem::path& image,
                                                        const std::filesystem::path& reported_as) {
    auto key = trusted_publisher_key();
    auto outcome = key ? verify_image(image, *key) : std::unexpected(key.error());
    if (!outcome) return std::unexpected(not_verified_message(reported_as, outcome.error()));
    return {};
}

std::expected<void, std::string> verify_installer_image(const std::filesystem::path& image) {
    return verify_installer_image(image, image);
}

}  // namespace clients::installer_signature
