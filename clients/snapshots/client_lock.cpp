// The per-client lock file and its advisory lock.
#include "clients/snapshots/client_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>

#include "clients/catalogue.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/snapshots/snapshot_store.hpp"

namespace clients::snapshots {

// Waits in flock on the client's lock file until no other holder is left, then moves the open
// descriptor into the returned ClientLock, which keeps the lock while it lives.
std::expected<ClientLock, std::string> ClientLock::acquire(std::string_view client_id) {
    auto id = canonical_client_id(client_id);
    if (!id) return ClientLock(UniqueFd());
    auto folder = client_folder(*id);
    if (!folder) return std::unexpected(folder.error());
    const auto failed = [&id](const std::string& reason) {
        return std::unexpected("无法锁定客户端 " + std::string(*id) + " 的配置: " + reason);
    };
    // Named by the canonical id, so "openclaw" and "clawbot" share one lock.
    const std::filesystem::path lock_file = folder->parent_path() / (std::string(*id) + ".lock");
    std::error_code error;
    std::filesystem::create_directories(lock_file.parent_path(), error);
    if (error) return failed(error.message());
    // A flock belongs to the open file, so without O_CLOEXEC a started program could inherit the
    // descriptor and keep the client locked.
    UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid()) return failed(errno_text(errno));
    // A signal may interrupt the wait; it then begins again.
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return failed(errno_text(errno));
    }
    return ClientLock(std::move(fd));
}

}  // namespace clients::snapshots
