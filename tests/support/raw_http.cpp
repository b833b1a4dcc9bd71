// Plain sockets with poll; no HTTP parsing beyond the status line.
#include "tests/support/raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {

// Opens IPv4 TCP connections and moves raw bytes over them with no HTTP client in between. A
// connection that could not be made leaves fd_ at -1, which connected() and the destructor test.
// Received bytes pile up in received_, so a later read_until also searches what earlier calls
// read. port_answers merely connects and closes, while HeldPort keeps a listening socket of its
// own.
RawConnection::RawConnection(const std::string& address, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // could end the test binary.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string RawConnection::read_until(std::string_view needle) {
    constexpr int kQuietLimitMs = 30000;
    char buffer[65536];
    // An empty needle would match at once, so it is tested first; read_to_end relies on this to
    // read on until close or timeout.
    while (needle.empty() || received_.find(needle) == std::string::npos) {
        pollfd waiting{fd_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kQuietLimitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        received_.append(buffer, static_cast<std::size_t>(got));
    }
    return received_;
}

int status_of(std::string_view raw) {
    // In "HTTP/1.1 404" the code fills positions 9 to 11, hence the minimum of 12 characters.
    if (!raw.starts_with("HTTP/1.") || raw.size() < 12) return 0;
    return std::stoi(std::string(raw.substr(9, 3)));
}

bool port_answers(int port) {
    RawConnection probe("127.0.0.1", port);
    return probe.connected();
}

HeldPort::HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still 0, so bind picks a free one and getsockname writes it back.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot bind a loopback port");
    }
    port_ = ntohs(address.sin_port);
}

void HeldPort::release() {
    if (fd_ >= 0) ::close(fd_);
    // The -1 makes a second release, such as the destructor's, do nothing.
    fd_ = -1;
}

}  // namespace testing_support
