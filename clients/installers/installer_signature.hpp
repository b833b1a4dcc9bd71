// The publisher check of installer images: an image carries its own Ed25519 signature in a
// trailer appended to its bytes, verified with OpenSSL against the publisher's public key
// before the image may be opened. scripts/sign-installer.sh writes the trailer.
//
// Trailer, the last 112 bytes of a signed image of N payload bytes:
//   signature (64) | signer's public key (32) | N as unsigned 64-bit little endian (8) | "ZARVOSG1" (8)
// The signature covers  "ZARVO-AI-INSTALLER-SIGNATURE-V1" | N (8, little endian) | SHA-512(payload),
// so the image is hashed as a stream and never held in memory whole.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace clients::installer_signature {

inline constexpr std::string_view kTrailerMagic = "ZARVOSG1";
inline constexpr std::string_view kSignedMessagePrefix = "ZARVO-AI-INSTALLER-SIGNATURE-V1";
inline constexpr std::size_t kSignatureSize = 64;
inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kTrailerSize = kSignatureSize + kPublicKeySize + 8 + kTrailerMagic.size();

using PublicKey = std::array<unsigned char, kPublicKeySize>;

// 64 hex digits (either case) to the raw key.
[[nodiscard]] std::expected<PublicKey, std::string> parse_public_key_hex(std::string_view hex);

// The key images must be signed with: the build setting, or in development and test
// builds the override from the environment. An unreadable setting is an error, never
// a reason to skip the check.
[[nodiscard]] std::expected<PublicKey, std::string> trusted_publisher_key();

// Why an image is not accepted; the text is for the user.
[[nodiscard]] std::expected<void, std::string> verify_image(const std::filesystem::path& image,
                                                           const PublicKey& publisher);

// The start of every refusal of an image; what follows names the kept file and the reason.
inline constexpr std::string_view kNotVerifiedPrefix = "无法验证安装镜像的发布者签名，文件已保留但不会打开: ";

// The check as the installer commands run it: with the trusted key, and on failure the
// command's message, which names the file that was kept but not opened. `reported_as` is
// the path the user knows when `image` is our private copy of it.
[[nodiscard]] std::expected<void, std::string> verify_installer_image(const std::filesystem::path& image);
[[nodiscard]] std::expected<void, std::string> verify_installer_image(const std::filesystem::path& image,
                                                                     const std::filesystem::path& reported_as);

// A refusal in the form above for a reason found before the check could run.
[[nodiscard]] std::string not_verified_message(const std::filesystem::path& reported_as, std::string_view reason);

}  // namespace clients::installer_signature
