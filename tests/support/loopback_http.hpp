// A scriptable HTTP/1.1 server on 127.0.0.1 (a free port) for tests that download: each
// connection gets one request, read up to its headers, and a handler that writes whatever
// reply it likes, whole, cut short or slowly, then the connection closes. It records every
// request. Also serves as a forward proxy: the request target is then an absolute address.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

struct HttpRequest {
    std::string method;
    std::string target;                         // as sent: "/path" or "http://host/path"
    std::map<std::string, std::string> headers;  // names in lower case

    [[nodiscard]] std::string header(const std::string& name) const;
};

// The open connection of one request, for the handler to answer on.
class HttpConnection {
public:
    explicit HttpConnection(int fd) : fd_(fd) {}
    // False once the peer has gone (a cancelled download).
    bool send(std::string_view bytes);
    // A complete reply with a Content-Length.
    bool reply(int status, const std::map<std::string, std::string>& headers, std::string_view body);

private:
    int fd_;
};

// "HTTP/1.1 <status> <reason>\r\n" + headers + "Connection: close\r\n\r\n".
[[nodiscard]] std::string reply_head(int status, const std::map<std::string, std::string>& headers);

// A range request's first byte ("bytes=N-"), when the request asks for one.
[[nodiscard]] std::optional<std::size_t> requested_offset(const HttpRequest& request);

class LoopbackHttp {
public:
    using Handler = std::function<void(const HttpRequest&, HttpConnection&)>;

    explicit LoopbackHttp(Handler handler);
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    [[nodiscard]] std::string origin() const;  // "http://127.0.0.1:PORT"
    [[nodiscard]] std::string url(std::string_view path) const { return origin() + std::string(path); }
    [[nodiscard]] std::vector<HttpRequest> requests() const;

private:
    void serve();
    void answer(int client);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread thread_;
};

}  // namespace testing_support
