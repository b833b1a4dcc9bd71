// One thread accepts; each connection is answered on a thread of its own, so a handler that
// holds its reply back does not stop the next request. All are joined at the end.
#include "tests/support/loopback_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <sstream>

namespace testing_support {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 502: return "Bad Gateway";
        default: return "Status";
    }
}

HttpRequest parse(const std::string& head) {
    HttpRequest request;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream first(line);
    first >> request.method >> request.target;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[lower(line.substr(0, colon))] = value;
    }
    return request;
}

}  // namespace

std::string HttpRequest::header(const std::string& name) const {
    auto found = headers.find(lower(name));
    return found == headers.end() ? "" : found->second;
}

bool HttpConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

bool HttpConnection::reply(int status, const std::map<std::string, std::string>& headers, std::string_view body) {
    auto all = headers;
    all["Content-Length"] = std::to_string(body.size());
    return send(reply_head(status, all)) && send(body);
}

std::string reply_head(int status, const std::map<std::string, std::string>& headers) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

std::optional<std::size_t> requested_offset(const HttpRequest& request) {
    const std::string range = request.header("Range");
    if (!range.starts_with("bytes=") || !range.ends_with("-")) return std::nullopt;
    return static_cast<std::size_t>(std::stoull(range.substr(6, range.size() - 7)));
}

LoopbackHttp::LoopbackHttp(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    (void)::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    (void)::listen(listener_, 16);
    (void)::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp() {
    stopping_ = true;
    thread_.join();
    for (auto& connection : connections_) connection.join();
    ::close(listener_);
}

std::string LoopbackHttp::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<HttpRequest> LoopbackHttp::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttp::serve() {
    while (!stopping_) {
        pollfd watch{listener_, POLLIN, 0};
        if (::poll(&watch, 1, 50) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) connections_.emplace_back([this, client] { answer(client); });
    }
}

void LoopbackHttp::answer(int client) {
    timeval limit{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    if (head.find("\r\n\r\n") != std::string::npos) {
        const HttpRequest request = parse(head.substr(0, head.find("\r\n\r\n")));
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        HttpConnection connection(client);
        handler_(request, connection);
    }
    ::close(client);
}

}  // namespace testing_support
