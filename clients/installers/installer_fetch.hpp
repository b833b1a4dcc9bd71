// One HTTP transfer of an installer image straight into an open file, with libsoup: no
// more than one read buffer of the image is ever in memory. Continues a file that already
// holds the first bytes when the server answers ranges, and starts over when it does not.
// Goes through the user's proxy, verifies certificates with the system store, follows at
// most five redirects and never from https to http, and refuses a reply far larger than
// the size the version check announced.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "clients/io/temporary_file.hpp"

using GCancellable = struct _GCancellable;

namespace clients::installer_fetch {

inline constexpr int kMaxRedirects = 5;
// Progress reaches the caller at most this often (and once more at the end).
inline constexpr std::chrono::milliseconds kProgressInterval{150};

// Bytes in the file so far, and the whole image's size when the server said it.
struct Progress {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
};
using ProgressSink = std::function<void(const Progress&)>;

struct Request {
    std::string url;
    // The size the version check announced; a reply much larger than this is refused.
    std::optional<std::uint64_t> announced_size;
    // What identified the bytes already in the file (ETag or Last-Modified of the reply
    // they came from): a resumed request asks for the rest only while it is unchanged.
    std::string validator;
};

struct Outcome {
    std::uint64_t size = 0;
    std::optional<std::uint64_t> total;
    std::string validator;  // of the reply, for a later resume
};

// Why a transfer ended early. The file keeps the bytes that arrived, so that a later
// transfer can continue from there; `validator` identifies them.
struct Failure {
    std::string message;
    bool cancelled = false;
    std::string validator;
};

// The largest reply accepted for an announced size: a quarter more, and some slack for
// small images. Nothing is refused when no size was announced.
[[nodiscard]] std::optional<std::uint64_t> size_limit(std::optional<std::uint64_t> announced_size);

// Whether a redirect from `from` to `to` may be followed: http and https only, and never
// from https down to http. Both are absolute addresses.
[[nodiscard]] bool redirect_allowed(std::string_view from, std::string_view to);

// Downloads `request.url` into `file`, continuing after the bytes it already holds when the
// server allows; `cancellable` (may be null) ends the transfer from another thread.
[[nodiscard]] std::expected<Outcome, Failure> fetch(const Request& request, TemporaryFile& file,
                                                    GCancellable* cancellable, const ProgressSink& progress);

}  // namespace clients::installer_fetch
