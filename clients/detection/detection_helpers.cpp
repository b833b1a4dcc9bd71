// Detection helpers. None of them reports an error: whatever cannot be read or started
// counts as "not found" or "not running".
#include "clients/detection/detection_helpers.hpp"

#include <algorithm>
#include <array>
#include <string.h>
#include <system_error>
#include <utility>

#include "clients/catalogue.hpp"
#include "clients/io/environment.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/text.hpp"
#include "clients/io/path_exists.hpp"

namespace fs = std::filesystem;

namespace clients {

SystemDirectories get_system_directories() {
    SystemDirectories dirs;
    dirs.home = home_directory().value_or(fs::path("C:\\Users\\Default"));
    dirs.local_app_data = environment_path("LOCALAPPDATA").value_or(dirs.home / "AppData" / "Local");
    dirs.program_files = environment_path("ProgramFiles").value_or(fs::path("C:\\Program Files"));
    return dirs;
}

bool is_cli_or_bin_path(std::string_view path) {
    if (path.empty()) return false;
    std::string lower = ascii_lower(path);
    static constexpr std::array<std::string_view, 5> kContained = {
        "codex-cli", "codex-core-command-runner", "codex-command-runner", "codex-chrome-native-host", "node_modules"};
    if (lower.contains("\\bin\\") || lower.contains("/bin/")) return true;
    if (lower.ends_with("\\bin") || lower.ends_with("/bin")) return true;
    for (auto marker : kContained) {
        if (lower.contains(marker)) return true;
    }
    return false;
}

std::string strip_exe_suffixes(std::string_view name) {
    while (name.ends_with(".exe")) name.remove_suffix(4);
    return std::string(name);
}

bool is_process_running(std::string_view name, const RunningProcesses& running) {
    return running.any_matching(strip_exe_suffixes(name));
}

std::optional<std::string> find_from_procs(const std::vector<std::string>& entries,
                                           const std::vector<std::string_view>& keywords) {
    for (const auto& entry : entries) {
        if (entry.empty() || is_cli_or_bin_path(entry)) continue;
        std::string lower = ascii_lower(entry);
        for (auto keyword : keywords) {
            if (lower.contains(keyword)) return entry;
        }
    }
    return std::nullopt;
}

std::optional<std::string> find_from_shortcuts(const std::vector<AppBundleEntry>& entries,
                                               const std::vector<std::string_view>& keywords) {
    for (const auto& entry : entries) {
        if (is_cli_or_bin_path(entry.path)) continue;
        std::string lower_path = ascii_lower(entry.path);
        for (auto keyword : keywords) {
            if (!entry.lower_file_name.contains(keyword) && !lower_path.contains(keyword)) continue;
            std::error_code ec;
            if (fs::is_regular_file(entry.path, ec)) return entry.path;
            break;  // matched but not a file: go on with the next entry
        }
    }
    return std::nullopt;
}

namespace {

bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Directory entries of `dir` that are directories (links followed), in listing order.
std::vector<fs::path> child_directories(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) out.push_back(it->path());
    }
    return out;
}

}  // namespace

std::optional<fs::path> find_in_subdirectories(const fs::path& root, std::string_view file_name) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return std::nullopt;
    for (const auto& child : child_directories(root)) {
        if (auto direct = child / file_name; is_regular(direct)) return direct;
        for (const auto& grandchild : child_directories(child)) {
            if (auto nested = grandchild / file_name; is_regular(nested)) return nested;
        }
    }
    return std::nullopt;
}

namespace {

bool is_appimage_of(std::string_view lower_name, const std::vector<std::string_view>& prefixes) {
    constexpr std::string_view kSuffix = ".appimage";
    if (!lower_name.ends_with(kSuffix)) return false;
    std::string_view stem = lower_name.substr(0, lower_name.size() - kSuffix.size());
    return std::ranges::any_of(prefixes, [&](std::string_view prefix) {
        if (!stem.starts_with(prefix)) return false;
        return stem.size() == prefix.size() || std::string_view("-_. ").contains(stem[prefix.size()]);
    });
}

void collect_appimages(const fs::path& dir, int levels_below, const std::vector<std::string_view>& prefixes,
                       std::vector<fs::path>& found) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_directory(type_ec)) {
            if (levels_below > 0) collect_appimages(it->path(), levels_below - 1, prefixes, found);
        } else if (is_appimage_of(ascii_lower(it->path().filename().string()), prefixes) &&
                   it->is_regular_file(type_ec) && !is_cli_or_bin_path(path_text(it->path()))) {
            found.push_back(it->path());
        }
    }
}

}  // namespace

std::optional<fs::path> find_appimage(const fs::path& root, const std::vector<std::string_view>& prefixes) {
    std::vector<fs::path> found;
    collect_appimages(root, 2, prefixes, found);
    if (found.empty()) return std::nullopt;
    return *std::ranges::max_element(found, [](const fs::path& a, const fs::path& b) {
        return ::strverscmp(a.filename().c_str(), b.filename().c_str()) < 0;
    });
}

std::optional<fs::path> find_first_existing_file(const std::vector<fs::path>& candidates) {
    for (const auto& candidate : candidates) {
        if (path_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace clients
