// An owned file descriptor: closed when its owner goes away, or closed early by close(),
// which reports the failure that close itself can return (a write-back error on some file
// systems), so a write is only reported done once its descriptor closed cleanly.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace clients {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }

    // Closes the descriptor held (if any) and takes `fd`. A failure to close is ignored:
    // callers that care use close().
    void reset(int fd = -1) {
        if (fd_ >= 0) (void)::close(fd_);
        fd_ = fd;
    }

    // Closes now: 0 on success, else the errno value. The descriptor is released either
    // way (Linux frees it even when close fails, so it must not be closed twice).
    [[nodiscard]] int close() {
        if (fd_ < 0) return 0;
        return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

}  // namespace clients
