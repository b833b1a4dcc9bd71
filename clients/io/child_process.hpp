// Starting the machine's own tools. Every tool gets its arguments as separate items
// (never through a shell); "could not be started" is told apart from the exit status.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace clients {

struct ChildOutcome {
    bool exited_normally = false;  // false when a signal ended the child
    int exit_status = -1;          // meaningful when exited_normally
    std::string standard_output;   // raw bytes; empty unless captured

    [[nodiscard]] bool succeeded() const { return exited_normally && exit_status == 0; }
};

struct ChildOptions {
    bool capture_output = true;                         // else standard output goes to /dev/null
    std::optional<std::filesystem::path> working_directory;
};

// Runs argv[0] (looked up on PATH) and waits for it. The error value means the tool
// could not be started at all, and is the system's description (e.g. "No such file or
// directory").
[[nodiscard]] std::expected<ChildOutcome, std::string> run_tool(
    const std::vector<std::string>& argv, const ChildOptions& options = {});

// Starts argv[0] and does not wait. The child is re-parented to init (double fork), so it
// never lingers as a zombie of ours. Reports failure to start, including a failed exec.
[[nodiscard]] std::expected<void, std::string> start_detached(
    const std::vector<std::string>& argv,
    const std::optional<std::filesystem::path>& working_directory = std::nullopt);

}  // namespace clients
