// The user's running processes as one detection pass or one stop sees them: read once,
// then asked many times. A pattern matches the way `pgrep -i -f PATTERN` matches: an
// extended regular expression, in any letter case, anywhere in the full command line.
// This program and its ancestors are left out (their command lines may name a client:
// `zarvo-ai invoke launch_client_app {"clientId":"codex"}`, a wrapping shell), and so are
// other accounts' processes.
//
// Where the platform has a process table (Linux: /proc) it is read in-process and no
// child process starts. Elsewhere (macOS) there is no table, and each question goes to the
// platform's `pgrep` / `pkill` as one child process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/io/process_table.hpp"

namespace clients {

// The table this program reads: /proc, or in development builds the folder named by the
// override variable of settings (tests hand in a table of their own).
[[nodiscard]] std::filesystem::path process_table_root();

class RunningProcesses {
public:
    // This machine's processes: the table where the platform has one, else the tools.
    [[nodiscard]] static RunningProcesses of_this_machine();
    // The user's own processes under `proc_root`, without the ids of `own_line`.
    [[nodiscard]] static RunningProcesses from_table(const std::filesystem::path& proc_root,
                                                     const std::vector<int>& own_line);
    // No table: every question starts the platform's tool.
    [[nodiscard]] static RunningProcesses through_tools();

    [[nodiscard]] bool has_table() const { return table_.has_value(); }

    // Whether any process matches: from the table, else `pgrep` answered with an id.
    [[nodiscard]] bool any_matching(std::string_view pattern) const;
    // The ids of the processes that match, ascending; empty without a table.
    [[nodiscard]] std::vector<int> matching(std::string_view pattern) const;
    // Their executable paths in id order (empty items left out); empty without a table.
    [[nodiscard]] std::vector<std::string> executables() const;

private:
    std::optional<std::vector<ProcessEntry>> table_;
};

}  // namespace clients
