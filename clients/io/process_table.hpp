// The machine's processes as Linux shows them under /proc: each one's executable path and
// command line, read in one pass, plus the two things capture needs beyond that (a
// process's environment, and our own line of ancestors). The root is a parameter so tests
// can hand in a folder laid out like /proc.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

struct ProcessEntry {
    int pid = 0;
    // The file the process runs (/proc/PID/exe); empty when it cannot be read. Never taken
    // from the command line, whose first item any program may set as it likes.
    std::string executable;
    // The first item of its command line (the program as it was started).
    std::string program;
    // Its arguments joined by single spaces.
    std::string command_line;
};

inline const std::filesystem::path kProcRoot = "/proc";

// The user's own processes (those whose /proc entry `owner` owns; the effective user id
// when not given) in ascending id order. Other accounts' processes, kernel threads (no
// executable, no command line) and processes that end while they are read are left out.
[[nodiscard]] std::vector<ProcessEntry> list_processes(const std::filesystem::path& proc_root = kProcRoot,
                                                       std::optional<unsigned> owner = std::nullopt);

// The fields of /proc/PID/stat that follow the process's name, from the third (its state)
// on; none when the process is gone or the file is unreadable.
[[nodiscard]] std::optional<std::vector<std::string>> process_stat_fields(int pid,
                                                                          const std::filesystem::path& proc_root = kProcRoot);

// The id itself and each parent up to the first process, from the stat files.
[[nodiscard]] std::vector<int> process_and_ancestors(int pid, const std::filesystem::path& proc_root = kProcRoot);

// One variable of a process's environment; none when unset, empty or unreadable.
[[nodiscard]] std::optional<std::string> process_environment_value(int pid, std::string_view name,
                                                                   const std::filesystem::path& proc_root = kProcRoot);

}  // namespace clients
