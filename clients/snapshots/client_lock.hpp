// One writer at a time per client: every command that writes a client's files holds that
// client's lock, so a restore on the task pool and an injection from the background sync
// on the UI thread, or two program instances, never write one client's files at once.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "clients/io/unique_fd.hpp"

namespace clients::snapshots {

// Held while it lives. The lock is an advisory lock on a file beside the client's
// snapshots, so it holds across threads (each lock opens the file anew) and processes.
class ClientLock {
public:
    ClientLock(ClientLock&&) noexcept = default;

    // Waits for the lock of `client_id` (as the client commands take it; an unknown id
    // gets no lock and no error, the command refuses it by itself).
    [[nodiscard]] static std::expected<ClientLock, std::string> acquire(std::string_view client_id);

private:
    explicit ClientLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

}  // namespace clients::snapshots
