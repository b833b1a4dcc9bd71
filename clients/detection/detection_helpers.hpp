// The small building blocks of client detection: base directories, helper-path markers,
// the running-process probe, keyword matching of process and bundle lists, the two-level
// directory and AppImage searches, and the first existing candidate.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/detection/running_processes.hpp"

namespace clients {

struct SystemDirectories {
    std::filesystem::path home;
    std::filesystem::path local_app_data;
    std::filesystem::path program_files;
};

struct AppBundleEntry {
    std::string lower_file_name;
    std::string path;
};

// Resolved afresh on every call from the environment.
[[nodiscard]] SystemDirectories get_system_directories();

// True for command-line tools, helpers and package folders ("/bin/", "node_modules", ...).
[[nodiscard]] bool is_cli_or_bin_path(std::string_view path);

// Whether a process of `running` matches NAME, with every trailing ".exe" removed, as
// `pgrep -i -f NAME` would match it.
[[nodiscard]] bool is_process_running(std::string_view name, const RunningProcesses& running);

// The probe's pattern: the name without any trailing ".exe" (repeatedly).
[[nodiscard]] std::string strip_exe_suffixes(std::string_view name);

[[nodiscard]] std::optional<std::string> find_from_procs(const std::vector<std::string>& entries,
                                                         const std::vector<std::string_view>& keywords);

[[nodiscard]] std::optional<std::string> find_from_shortcuts(const std::vector<AppBundleEntry>& entries,
                                                             const std::vector<std::string_view>& keywords);

// Looks for root/child/file_name, then root/child/grandchild/file_name, in listing order.
[[nodiscard]] std::optional<std::filesystem::path> find_in_subdirectories(const std::filesystem::path& root,
                                                                          std::string_view file_name);

// The AppImage of an application in root or up to two folder levels below it: a regular
// file whose lower-cased name is `prefix.appimage` or begins with the prefix and a
// separator ("-", "_", ".", " ") and ends in ".appimage", so version numbers in the name
// do not matter (Codex-1.2.0-x86_64.AppImage). Names of command-line tools are passed
// over. Of several, the highest version wins (natural order of the names).
[[nodiscard]] std::optional<std::filesystem::path> find_appimage(const std::filesystem::path& root,
                                                                 const std::vector<std::string_view>& prefixes);

[[nodiscard]] std::optional<std::filesystem::path> find_first_existing_file(
    const std::vector<std::filesystem::path>& candidates);

}  // namespace clients
