// A process table of a test's own: a folder laid out like /proc that detection and stops
// read instead of the machine's processes (handed to the program through its process-table
// override), and stand-in processes that a stop can really end.
//
// Entries that name no real process get ids above the kernel's largest possible id, so a
// stop that wrongly acts on them can never reach a process of the machine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

// The environment variable through which development builds take a table of their own.
inline constexpr const char* kProcessTableVariable = "ZARVO_PROC_ROOT";

class FakeProcessTable {
public:
    // Above PID_MAX_LIMIT (2^22): no process of the machine can have these ids.
    static constexpr int kFirstUnusedId = (1 << 22) + 1;

    // Entries go into `root`, an existing folder the caller owns.
    explicit FakeProcessTable(fs::path root) : root_(std::move(root)) {}
    [[nodiscard]] const fs::path& root() const { return root_; }

    // An entry with the given arguments (joined by NULs as the kernel shows them), its
    // executable link when given, and its parent. Answers its id: `pid` when given (a real
    // process the test started), else a fresh unused one.
    int add(const std::vector<std::string>& arguments, const std::optional<fs::path>& executable = std::nullopt,
            std::optional<int> pid = std::nullopt, int parent = 1);
    void remove(int pid);

private:
    fs::path root_;
    int next_unused_ = kFirstUnusedId;
};

// A real, harmless process (`sleep`) owned by the test: stopped and reaped when it goes.
class StandInProcess {
public:
    StandInProcess();
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // Whether a signal ended it within `timeout` (reaps it when it did).
    [[nodiscard]] bool ended_by_signal(std::chrono::milliseconds timeout);
    // Still running after `grace` (a stop that should have spared it had its time).
    [[nodiscard]] bool still_running(std::chrono::milliseconds grace);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace testing_support
