// The running program's last tray status, kept for `zarvo-ai status` in a private file:
// $XDG_RUNTIME_DIR/zarvo-ai/status.json (folder 0700, file 0600, replaced atomically),
// holding the figures the tray shows and the writer's process identity — never a key or
// a token. A file whose writer is gone counts as "not running".
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/status/quota_status.hpp"

namespace app::status {

struct PublishedStatus {
    QuotaStatus quota;
    std::string tooltip;  // the tray's tooltip as shown
};

// Where the file lives; fails when XDG_RUNTIME_DIR is not set.
[[nodiscard]] std::expected<std::filesystem::path, std::string> status_file_path();

// A process as the kernel knows it: its id and the clock tick it started at, so that a
// later process given the same id is not taken for the writer.
struct ProcessIdentity {
    int pid = 0;
    unsigned long long started = 0;
};
// None when the process is gone (or only a zombie is left of it).
[[nodiscard]] std::optional<ProcessIdentity> living_process(int pid);

// The running program's side: writes the file on every change and removes it at exit.
class StatusFile {
public:
    StatusFile() = default;
    ~StatusFile() { withdraw(); }
    StatusFile(const StatusFile&) = delete;
    StatusFile& operator=(const StatusFile&) = delete;

    [[nodiscard]] std::expected<void, std::string> publish(const PublishedStatus& status);
    // Removes the file when it is still this process's (another instance may have taken it over).
    void withdraw();

private:
    std::optional<std::filesystem::path> written_;
};

struct StatusReading {
    enum class State {
        Shown,       // a running program shows a plan's figures
        SignedOut,   // a running program, nobody signed in
        NotRunning,  // no file, or its writer is gone
        Unavailable  // no runtime folder, or the file cannot be read; `reason` says why
    };
    State state = State::NotRunning;
    PublishedStatus status;
    std::string reason;
};

[[nodiscard]] StatusReading read_status();

}  // namespace app::status
