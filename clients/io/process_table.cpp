// Reading /proc. Every file may vanish between the listing and the read (the process
// ended), so each failure just leaves that process or value out.
#include "clients/io/process_table.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace clients {
namespace {

std::optional<int> pid_of(const fs::path& entry) {
    const std::string name = entry.filename().string();
    int pid = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::optional<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// NUL-separated items (command lines, environments); a trailing NUL ends the last item.
std::vector<std::string> nul_items(std::string_view bytes) {
    std::vector<std::string> items;
    while (!bytes.empty()) {
        auto end = bytes.find('\0');
        items.emplace_back(bytes.substr(0, end));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return items;
}

std::string executable_of(const fs::path& process_dir) {
    std::error_code ec;
    fs::path target = fs::read_symlink(process_dir / "exe", ec);
    if (ec || target.empty()) return {};
    // A binary replaced by an update while it runs still names the installed program.
    std::string text = target.string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
    return text;
}

bool owned_by(const fs::path& process_dir, unsigned owner) {
    struct stat info {};
    return ::stat(process_dir.c_str(), &info) == 0 && info.st_uid == owner;
}

std::string joined(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}

}  // namespace

std::vector<ProcessEntry> list_processes(const fs::path& proc_root, std::optional<unsigned> owner) {
    const unsigned user = owner.value_or(static_cast<unsigned>(::geteuid()));
    std::vector<ProcessEntry> processes;
    std::error_code ec;
    for (fs::directory_iterator it(proc_root, ec), end; !ec && it != end; it.increment(ec)) {
        auto pid = pid_of(it->path());
        if (!pid || !owned_by(it->path(), user)) continue;
        auto command_line = read_whole(it->path() / "cmdline");
        if (!command_line) continue;  // gone meanwhile
        auto arguments = nul_items(*command_line);
        ProcessEntry entry{*pid, executable_of(it->path()), arguments.empty() ? "" : arguments.front(),
                           joined(arguments)};
        if (entry.executable.empty() && entry.command_line.empty()) continue;  // a kernel thread
        processes.push_back(std::move(entry));
    }
    std::ranges::sort(processes, {}, &ProcessEntry::pid);
    return processes;
}

std::optional<std::vector<std::string>> process_stat_fields(int pid, const fs::path& proc_root) {
    auto stat = read_whole(proc_root / std::to_string(pid) / "stat");
    if (!stat) return std::nullopt;
    // "PID (name) STATE PPID ...": the name may hold spaces and parentheses, so the fields
    // are read after its last closing parenthesis.
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::vector<std::string> fields;
    std::istringstream rest(stat->substr(close + 1));
    for (std::string field; rest >> field;) fields.push_back(std::move(field));
    return fields;
}

std::vector<int> process_and_ancestors(int pid, const fs::path& proc_root) {
    std::vector<int> line;
    while (pid > 0 && std::ranges::find(line, pid) == line.end()) {
        line.push_back(pid);
        auto fields = process_stat_fields(pid, proc_root);
        if (!fields || fields->size() < 2) break;
        const std::string& parent_field = (*fields)[1];
        int parent = 0;
        if (std::from_chars(parent_field.data(), parent_field.data() + parent_field.size(), parent).ec != std::errc()) break;
        pid = parent;
    }
    return line;
}

std::optional<std::string> process_environment_value(int pid, std::string_view name, const fs::path& proc_root) {
    auto environment = read_whole(proc_root / std::to_string(pid) / "environ");
    if (!environment) return std::nullopt;
    for (const auto& item : nul_items(*environment)) {
        if (item.size() > name.size() + 1 && item.starts_with(name) && item[name.size()] == '=') {
            return item.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

}  // namespace clients
