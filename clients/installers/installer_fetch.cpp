// The transfer: one session per download (its proxy resolver, no content decoding, so a
// range means bytes of the file), redirects followed by hand to enforce their rules, then
// the body read in fixed steps into the file.
#include "clients/installers/installer_fetch.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <vector>

#include "clients/io/proxy_resolver.hpp"

namespace clients::installer_fetch {
namespace {

// Also sets how many bytes can reach the file between two checks of the size limit.
constexpr std::size_t kReadStep = 256 * 1024;
constexpr std::uint64_t kSizeSlack = 8ull << 20;

// For GObject types only. unique_ptr does not call its deleter on null, so a failed constructor
// call can be wrapped directly and tested afterwards.
template <class T>
struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref<T>>;

// GUri is not a GObject and has its own reference count, so Unref cannot release it.
struct GUriFree {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using OwnedUri = std::unique_ptr<GUri, GUriFree>;

// GLib expects the error pointer to be null when a call begins, so each call that can fail gets a
// fresh slot. The destructor frees whatever was set.
struct ErrorSlot {
    GError* error = nullptr;
    ~ErrorSlot() { g_clear_error(&error); }
    [[nodiscard]] bool cancelled() const { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }
    [[nodiscard]] std::string text() const { return error != nullptr ? error->message : "未知错误"; }
};

// Schemes are case-insensitive, so "HTTPS:" must compare equal to "https". Text without a colon
// gives an empty scheme, which web_scheme refuses.
std::string scheme_of(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) return {};
    std::string scheme(address.substr(0, colon));
    for (char& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
    return scheme;
}

bool web_scheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

Owned<SoupSession> new_session() {
    Owned<GProxyResolver> proxies(make_proxy_resolver());
    // The session holds its own reference to the resolver, so the local one may be released on
    // return.
    Owned<SoupSession> session(SOUP_SESSION(
        g_object_new(SOUP_TYPE_SESSION, "proxy-resolver", proxies.get(), "max-conns-per-host", 1, nullptr)));
    // A range counts bytes of the file as stored; a decoded body would not match it.
    soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_CONTENT_DECODER);
    return session;
}

// The validator that identifies a reply's bytes: a strong ETag, else Last-Modified.
std::string validator_of(SoupMessageHeaders* headers) {
    const char* etag = soup_message_headers_get_one(headers, "ETag");
    // A weak ETag promises only equivalent content, not identical bytes, so it cannot vouch for
    // joining two parts of a file. Such a reply falls back to its date.
    if (etag != nullptr && !g_str_has_prefix(etag, "W/")) return etag;
    const char* modified = soup_message_headers_get_one(headers, "Last-Modified");
    return modified != nullptr ? modified : "";
}

Failure failed(std::string message, std::string validator = {}) {
    return Failure{std::move(message), false, std::move(validator)};
}

// A sent request whose redirects have been followed: the final reply's message and body.
struct Reply {
    Owned<SoupMessage> message;
    Owned<GInputStream> body;
};

// Each hop builds a new message, so the range headers are set again every time and the final
// server sees them too. Failures after sending hand back the validator passed in, because the file
// still holds only the earlier bytes.
std::expected<Reply, Failure> send_following_redirects(SoupSession* session, const std::string& url,
                                                       std::uint64_t offset, const std::string& validator,
                                                       GCancellable* cancellable) {
    std::string address = url;
    for (int redirects = 0;; ++redirects) {
        // Checked here as well as in redirect_allowed, which never sees the first address.
        if (!web_scheme(scheme_of(address))) return std::unexpected(failed("只能通过 http 或 https 下载安装包: " + address));
        Owned<SoupMessage> message(soup_message_new("GET", address.c_str()));
        if (!message) return std::unexpected(failed("下载地址无效: " + address));
        // Without this flag libsoup would follow redirects itself, and neither the limit nor
        // redirect_allowed would apply.
        soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
        SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
        if (offset > 0) {
            // An end of -1 leaves the range open: with 1000 bytes saved, the request asks for byte
            // 1000 onwards.
            soup_message_headers_set_range(headers, static_cast<goffset>(offset), -1);
            // If the file has changed, If-Range makes the server send it whole with status 200
            // instead of a part, and fetch then starts over.
            if (!validator.empty()) soup_message_headers_replace(headers, "If-Range", validator.c_str());
        }
        ErrorSlot error;
        Owned<GInputStream> body(soup_session_send(session, message.get(), cancellable, &error.error));
        if (!body) {
            if (error.cancelled()) return std::unexpected(Failure{"下载已取消", true, validator});
            return std::unexpected(failed("下载安装包失败: " + error.text(), validator));
        }
        const guint status = soup_message_get_status(message.get());
        // 304 is in the redirect range but names no new address. It is returned like a redirect
        // without Location, and fetch reports either as an HTTP error.
        if (!SOUP_STATUS_IS_REDIRECTION(status) || status == SOUP_STATUS_NOT_MODIFIED) {
            return Reply{std::move(message), std::move(body)};
        }
        const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message.get()), "Location");
        if (location == nullptr) return Reply{std::move(message), std::move(body)};
        (void)g_input_stream_close(body.get(), nullptr, nullptr);
        // Location may be relative: "/b/app.dmg" keeps the scheme and host of the current address.
        // The base belongs to the message, which must outlive the parse.
        GUri* base = soup_message_get_uri(message.get());
        OwnedUri target(g_uri_parse_relative(base, location, static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
        if (!target) return std::unexpected(failed("重定向地址无效: " + std::string(location), validator));
        char* text = g_uri_to_string(target.get());
        std::string next = text != nullptr ? text : "";
        g_free(text);
        // Exactly kMaxRedirects hops are followed. If it were 5, the fifth redirect would arrive
        // with the counter at 4 and pass, and the sixth would be refused.
        if (redirects + 1 > kMaxRedirects) {
            return std::unexpected(failed("重定向次数过多 (最多 " + std::to_string(kMaxRedirects) + " 次)", validator));
        }
        // Compared with the hop just made, not with the first address, so going from http to https
        // and back to http fails at the last step.
        if (!redirect_allowed(address, next)) {
            return std::unexpected(failed("拒绝跟随重定向: " + address + " -> " + next, validator));
        }
        address = std::move(next);
    }
}

// Calls the sink at most every interval, and always when asked to.
class ProgressClock {
public:
    explicit ProgressClock(const ProgressSink& sink) : sink_(sink) {}
    // A forced report also restarts the interval, so an ordinary one right after it is held back.
    void report(const Progress& progress, bool now) {
        const auto at = std::chrono::steady_clock::now();
        if (!now && at - last_ < kProgressInterval) return;
        last_ = at;
        if (sink_) sink_(progress);
    }

private:
    // Held by reference: the sink must outlive the clock, as the caller's argument does in fetch.
    const ProgressSink& sink_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

// A quarter more than announced plus 8 MiB: 100 MiB allows 133 MiB. A missing or zero size means
// no limit.
std::optional<std::uint64_t> size_limit(std::optional<std::uint64_t> announced_size) {
    if (!announced_size || *announced_size == 0) return std::nullopt;
    return *announced_size + *announced_size / 4 + kSizeSlack;
}

bool redirect_allowed(std::string_view from, std::string_view to) {
    const std::string target = scheme_of(to);
    if (!web_scheme(target)) return false;
    return !(scheme_of(from) == "https" && target == "http");
}

// The file's current size decides where the transfer resumes. A broken transfer leaves its bytes
// in the file and returns their validator, which the caller must pass in with the next try.
std::expected<Outcome, Failure> fetch(const Request& request, TemporaryFile& file, GCancellable* cancellable,
                                      const ProgressSink& progress) {
    const Owned<SoupSession> session = new_session();
    const auto limit = size_limit(request.announced_size);
    // With an empty file there are no saved bytes for an old validator to describe.
    std::string validator = file.size() > 0 ? request.validator : "";
    const std::uint64_t offset = file.size();

    auto reply = send_following_redirects(session.get(), request.url, offset, validator, cancellable);
    if (!reply) return std::unexpected(reply.error());
    SoupMessage* message = reply->message.get();
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    const guint status = soup_message_get_status(message);

    std::optional<std::uint64_t> total;
    // A partial reply counts only if a range was requested; an unrequested 206 ends in the error
    // branch below.
    if (status == SOUP_STATUS_PARTIAL_CONTENT && offset > 0) {
        goffset start = 0;
        goffset end = 0;
        goffset whole = -1;
        // The rest must start where the file ends; anything else cannot be joined to it.
        if (!soup_message_headers_get_content_range(headers, &start, &end, &whole) ||
            static_cast<std::uint64_t>(start) != offset) {
            if (auto cleared = file.truncate(); !cleared) return std::unexpected(failed("写入安装镜像失败: " + cleared.error()));
            return std::unexpected(failed("服务器返回的续传范围不符，请重试", {}));
        }
        // The total is -1 when the server does not state it; the completeness check at the end is
        // then skipped.
        if (whole >= 0) total = static_cast<std::uint64_t>(whole);
    } else if (SOUP_STATUS_IS_SUCCESSFUL(status) && status != SOUP_STATUS_PARTIAL_CONTENT) {
        // The whole file (the server ignores ranges, or the file changed): start over.
        if (offset > 0) {
            if (auto cleared = file.truncate(); !cleared) return std::unexpected(failed("写入安装镜像失败: " + cleared.error()));
        }
        const goffset length = soup_message_headers_get_content_length(headers);
        // The length reads as 0 under other encodings, so without this test a chunked reply would
        // seem to promise an empty file.
        if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) total = static_cast<std::uint64_t>(length);
    } else {
        // A range past the end means the saved bytes are not a start of this file.
        if (status == SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE) (void)file.truncate();
        return std::unexpected(failed("网络响应异常 (HTTP " + std::to_string(status) + ")", validator));
    }
    // From here on, appended bytes come from this reply, so later failures must carry its
    // validator rather than the request's.
    validator = validator_of(headers);
    // Refuses an oversized file before its body is read. A limit exists only when a size was
    // announced, so the message can dereference it.
    if (total && limit && *total > *limit) {
        (void)file.truncate();
        return std::unexpected(failed("安装包大小超出预期: 服务器给出 " + std::to_string(*total) + " 字节，版本信息为 " +
                                      std::to_string(*request.announced_size) + " 字节"));
    }

    ProgressClock clock(progress);
    // On a resumed transfer the first report already shows the saved bytes rather than zero.
    clock.report({file.size(), total}, true);
    std::vector<char> buffer(kReadStep);
    for (;;) {
        ErrorSlot error;
        const gssize read = g_input_stream_read(reply->body.get(), buffer.data(), buffer.size(), cancellable, &error.error);
        if (read < 0) {
            // Forced, so that the last figures shown match what was saved even within the
            // interval.
            clock.report({file.size(), total}, true);
            if (error.cancelled()) return std::unexpected(Failure{"下载已取消", true, validator});
            return std::unexpected(failed("下载中断: " + error.text(), validator));
        }
        if (read == 0) break;
        if (auto written = file.append({buffer.data(), static_cast<std::size_t>(read)}); !written) {
            return std::unexpected(failed("写入安装镜像失败: " + written.error(), validator));
        }
        // Catches bodies whose size was not stated, which the earlier check could not judge.
        if (limit && file.size() > *limit) {
            // Read before truncating, since the message needs the size that was reached.
            const std::uint64_t received = file.size();
            (void)file.truncate();
            return std::unexpected(failed("安装包大小超出预期: 已收到 " + std::to_string(received) +
                                          " 字节以上，版本信息为 " + std::to_string(*request.announced_size) + " 字节"));
        }
        clock.report({file.size(), total}, false);
    }
    clock.report({file.size(), total}, true);
    // A body can end early without a read error. With 600 of 1000 bytes received, the file is kept
    // and the next try asks for the rest.
    if (total && file.size() != *total) {
        return std::unexpected(failed("下载中断: 已收到 " + std::to_string(file.size()) + " / " + std::to_string(*total) +
                                      " 字节", validator));
    }
    return Outcome{file.size(), total, validator};
}

}  // namespace clients::installer_fetch
