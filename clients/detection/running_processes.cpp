// One read of the process table, and pgrep's own matching rule (POSIX extended regular
// expressions, case ignored) applied to it.
#include "clients/detection/running_processes.hpp"

#include <regex.h>
#include <unistd.h>

#include <algorithm>

#include "clients/io/child_process.hpp"
#include "clients/io/environment.hpp"
#include "clients/io/platform.hpp"
#include "clients/settings.hpp"

namespace fs = std::filesystem;

namespace clients {
namespace {

// A compiled pattern; a pattern that does not compile matches nothing, as pgrep then
// finds nothing either.
class Pattern {
public:
    explicit Pattern(std::string_view text) {
        compiled_ = ::regcomp(&regex_, std::string(text).c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) == 0;
    }
    ~Pattern() {
        if (compiled_) ::regfree(&regex_);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    [[nodiscard]] bool matches(const std::string& command_line) const {
        return compiled_ && ::regexec(&regex_, command_line.c_str(), 0, nullptr, 0) == 0;
    }

private:
    regex_t regex_{};
    bool compiled_ = false;
};

}  // namespace

fs::path process_table_root() {
    if constexpr (settings::kProcessTableOverrideAllowed) {
        auto configured = environment_path(settings::kProcessTableOverrideVariable.data());
        if (configured && configured->is_absolute()) return *configured;
    }
    return kProcRoot;
}

RunningProcesses RunningProcesses::of_this_machine() {
    if (!platform::detection_traits().reads_process_table) return through_tools();
    const fs::path root = process_table_root();
    return from_table(root, process_and_ancestors(static_cast<int>(::getpid()), root));
}

RunningProcesses RunningProcesses::from_table(const fs::path& proc_root, const std::vector<int>& own_line) {
    RunningProcesses running;
    running.table_ = list_processes(proc_root);
    std::erase_if(*running.table_, [&](const ProcessEntry& process) {
        return std::ranges::find(own_line, process.pid) != own_line.end();
    });
    return running;
}

RunningProcesses RunningProcesses::through_tools() { return RunningProcesses(); }

bool RunningProcesses::any_matching(std::string_view pattern) const {
    if (!table_) {
        auto outcome = run_tool(platform::probe_command(pattern));
        return outcome && outcome->succeeded() && !outcome->standard_output.empty();
    }
    const Pattern compiled(pattern);
    return std::ranges::any_of(*table_, [&](const ProcessEntry& p) { return compiled.matches(p.command_line); });
}

std::vector<int> RunningProcesses::matching(std::string_view pattern) const {
    std::vector<int> ids;
    if (!table_) return ids;
    const Pattern compiled(pattern);
    for (const auto& process : *table_) {
        if (compiled.matches(process.command_line)) ids.push_back(process.pid);
    }
    return ids;
}

std::vector<std::string> RunningProcesses::executables() const {
    std::vector<std::string> paths;
    if (!table_) return paths;
    for (const auto& process : *table_) {
        if (!process.executable.empty()) paths.push_back(process.executable);
    }
    return paths;
}

}  // namespace clients
