// The page's raw road for installer pieces: each piece's bytes are POSTed to the page's own
// scheme at /__installer/<downloadId>?name=<file name>, with the session secret in a header.
// This file owns the guard (which requests are accepted) and the reply texts; it needs no
// display, so it is tested on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kInstallerUploadPrefix = "/__installer/";
inline constexpr std::string_view kSessionSecretHeader = "X-Zarvo-Session";
// A page piece is about 1 MiB; anything far beyond that is not our page's.
inline constexpr std::size_t kMaxInstallerPieceBytes = 8u << 20;

// Whether a request path of the page scheme belongs to the upload road (and never to a file).
[[nodiscard]] bool is_installer_upload_path(std::string_view path);

// What the scheme handler knows of a request before reading its body.
struct InstallerUploadRequest {
    std::string_view method;
    std::string_view path;                       // decoded, starting with the upload prefix
    std::optional<std::string_view> query;       // raw, without the "?"
    std::optional<std::string_view> secret;      // the secret header's value
    std::optional<std::uint64_t> declared_size;  // Content-Length, when sent
};

struct InstallerUploadTarget {
    std::string download_id;
    std::string file_name;
};

struct InstallerUploadRefusal {
    unsigned status;  // an HTTP status: 403, 404, 405, 400, 413
    std::string message;
};

// Checks the request in the order that tells a stranger least: the secret first (403), then
// the method (405), the address (404, 400) and the declared size (413).
[[nodiscard]] std::expected<InstallerUploadTarget, InstallerUploadRefusal> check_installer_upload(
    const InstallerUploadRequest& request, std::string_view session_secret);

// The body of a piece's refusal or of a refused request.
[[nodiscard]] InstallerUploadRefusal piece_too_large();

// Reply texts, in the shape of the piece command's reply that the page checks.
[[nodiscard]] std::string upload_written_reply(std::uint64_t total);
[[nodiscard]] std::string upload_failed_reply(std::string_view message);

}  // namespace shell
