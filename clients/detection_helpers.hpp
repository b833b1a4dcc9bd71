// The small building blocks of client detection: base directories, helper-path markers,
// the pgrep process probe, keyword matching of process and bundle lists, the two-level
// directory search, the first existing candidate, and the running-bundle probe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// `pgrep -i -f NAME` with every trailing ".exe" removed; true only on success with output.
[[nodiscard]] bool is_process_running(std::string_view name);

// The probe's pattern: the name without any trailing ".exe" (repeatedly).
[[nodiscard]] std::string strip_exe_suffixes(std::string_view name);

[[nodiscard]] std::optional<std::string> find_from_procs(const std::vector<std::string>& entries,
                                                         const std::vector<std::string_view>& keywords);

[[nodiscard]] std::optional<std::string> find_from_shortcuts(const std::vector<AppBundleEntry>& entries,
                                                             const std::vector<std::string_view>& keywords);

// Looks for root/child/file_name, then root/child/grandchild/file_name, in listing order.
[[nodiscard]] std::optional<std::filesystem::path> find_in_subdirectories(const std::filesystem::path& root,
                                                                          std::string_view file_name);

[[nodiscard]] std::optional<std::filesystem::path> find_first_existing_file(
    const std::vector<std::filesystem::path>& candidates);

// The application bundle of a running client, from `ps -axww -o command=`; null when none.
[[nodiscard]] std::optional<std::string> detect_running_client_process(std::string_view client_id);

}  // namespace clients
