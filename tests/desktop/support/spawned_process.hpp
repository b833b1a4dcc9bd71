// A child process that a shell test starts and owns: its output goes to a log file (or
// a pipe the test reads lines from), and it is stopped when the owner goes away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.hpp"

namespace shell_testing {

namespace fs = std::filesystem;
using Env = testing_support::EnvChanges;
using namespace std::chrono_literals;

struct SpawnOptions {
    std::optional<fs::path> log;  // standard output and error; /dev/null when absent
    bool pipe_stdout = false;     // read with read_line() instead of logging it
};

class SpawnedProcess {
public:
    // Starts argv with the current environment changed by `env` (nullopt removes).
    [[nodiscard]] static std::expected<SpawnedProcess, std::string> start(const std::vector<std::string>& argv,
                                                                          const Env& env = {},
                                                                          const SpawnOptions& options = {});
    SpawnedProcess() = default;
    SpawnedProcess(SpawnedProcess&& other) noexcept;
    SpawnedProcess& operator=(SpawnedProcess&& other) noexcept;
    ~SpawnedProcess();

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool running();
    // The exit status once it has ended (128 + signal number when a signal ended it).
    [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL if it is still there after `grace`.
    void stop(std::chrono::milliseconds grace = 5s);
    // One line of piped standard output, without its newline.
    [[nodiscard]] std::optional<std::string> read_line(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    int stdout_fd_ = -1;
    std::string pending_;
};

// Polls `ready` every 50 ms until it holds or `timeout` passes.
template <class Predicate>
bool wait_until(Predicate ready, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// A TCP port on 127.0.0.1 that was free a moment ago.
[[nodiscard]] int free_loopback_port();

}  // namespace shell_testing
