// A plain TCP client for HTTP tests that must control every byte sent (Host headers,
// absolute addresses, bodies that are never sent) and see every byte as it arrives.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

class RawConnection {
public:
    // Connects to address:port (IPv4 text); check connected() before use.
    RawConnection(const std::string& address, int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    [[nodiscard]] bool connected() const { return fd_ >= 0; }
    // False when the peer stopped taking bytes (it answered and closed).
    bool send(std::string_view bytes);
    // Reads until everything received so far contains `needle`, the peer closes, or a
    // generous safety limit (30 s without a byte) passes; returns everything received.
    std::string read_until(std::string_view needle);
    std::string read_to_end() { return read_until({}); }
    [[nodiscard]] const std::string& received() const { return received_; }

private:
    int fd_ = -1;
    std::string received_;
};

// The status code of the first response in `raw`, 0 when there is none.
[[nodiscard]] int status_of(std::string_view raw);

// True when something listens on 127.0.0.1:port.
[[nodiscard]] bool port_answers(int port);

// A free loopback port, bound and listening in this process until released (after which
// nothing listens there, for a test that needs a port it knows to be closed or free).
class HeldPort {
public:
    HeldPort();
    ~HeldPort() { release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    [[nodiscard]] int port() const { return port_; }
    void release();

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace testing_support
