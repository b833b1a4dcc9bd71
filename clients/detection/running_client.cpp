// The running-client capture: the bundle found in `ps` command lines (macOS), then the
// process table (Linux).
#include "clients/detection/running_client.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "clients/catalogue.hpp"
#include "clients/detection/detection_helpers.hpp"
#include "clients/detection/detector.hpp"
#include "clients/detection/running_processes.hpp"
#include "clients/io/child_process.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/platform.hpp"
#include "clients/io/text.hpp"

namespace fs = std::filesystem;

namespace clients {
namespace {

std::optional<std::string_view> bundle_base_name(std::string_view client_id) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kBundles = {{
        {"codex", "Codex"},
        {"claude", "Claude"},
        {"opencode", "OpenCode"},
        {"hermes", "Hermes"},
        {"clawbot", "OpenClaw"},
    }};
    const auto canonical = canonical_client_id(client_id);
    for (auto [id, bundle] : kBundles) {
        if (canonical && id == *canonical) return bundle;
    }
    return std::nullopt;
}

bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Full command lines: from `ps` where it lists full paths (macOS), else from the user's own
// processes in the process table; never other accounts' command lines.
std::vector<std::string> running_command_lines() {
    if (!platform::detection_traits().ps_lists_executable_paths) {
        std::vector<std::string> lines;
        for (const auto& process : list_processes(process_table_root())) {
            lines.push_back(utf8_lossy(process.command_line));
        }
        return lines;
    }
    auto listing = run_tool({"ps", "-axww", "-o", "command="});
    if (!listing) return {};
    return trimmed_lines(utf8_lossy(listing->standard_output));
}

std::optional<std::string> running_bundle(std::string_view bundle) {
    return bundle_in_command_lines(running_command_lines(), bundle);
}

}  // namespace

std::optional<std::string> bundle_in_command_lines(const std::vector<std::string>& lines, std::string_view bundle) {
    std::string needle = std::string(bundle) + ".app";
    for (const auto& line : lines) {
        if (!line.contains(needle)) continue;
        std::string_view candidate(line);
        candidate = candidate.substr(0, candidate.find(".app") + 4);
        while (candidate.starts_with('"')) candidate.remove_prefix(1);
        while (candidate.starts_with('\'')) candidate.remove_prefix(1);
        while (candidate.ends_with('\'')) candidate.remove_suffix(1);
        if (!candidate.empty() && path_exists(fs::path(candidate))) return std::string(candidate);
    }
    return std::nullopt;
}


std::optional<std::string> find_running_application(std::string_view bundle_name,
                                                    const std::vector<std::string_view>& keywords,
                                                    const std::vector<int>& own_line, const fs::path& proc_root) {
    std::vector<std::string> needles{ascii_lower(bundle_name)};
    for (auto keyword : keywords) needles.push_back(ascii_lower(keyword));
    auto names_client = [&](const std::string& text) {
        const std::string lower = ascii_lower(text);
        return std::ranges::any_of(needles, [&](const std::string& needle) { return lower.contains(needle); });
    };
    const auto processes = list_processes(proc_root);
    auto application_of = [&](const ProcessEntry& process) -> std::optional<std::string> {
        if (std::ranges::find(own_line, process.pid) != own_line.end()) return std::nullopt;
        if (is_cli_or_bin_path(process.executable) || is_cli_or_bin_path(process.program)) return std::nullopt;
        if (auto image = process_environment_value(process.pid, "APPIMAGE", proc_root);
            image && is_regular(*image) && !is_cli_or_bin_path(*image)) {
            return utf8_lossy(*image);
        }
        // The file that carries the client's name: the executable, else the program it was
        // started as (a launcher path that a shared runtime then runs).
        for (const std::string* file : {&process.executable, &process.program}) {
            if (names_client(*file) && fs::path(*file).is_absolute() && path_exists(*file)) return utf8_lossy(*file);
        }
        return std::nullopt;
    };
    // Only the program decides, never the other arguments: an editor with a "codex" folder
    // open, or a test run whose arguments name a client, is not that client.
    for (const auto& process : processes) {
        if (!names_client(process.executable) && !names_client(process.program)) continue;
        if (auto application = application_of(process)) return application;
    }
    return std::nullopt;
}

std::optional<std::string> detect_running_client_process(std::string_view client_id) {
    auto bundle = bundle_base_name(client_id);
    if (!bundle) return std::nullopt;
    if (auto found = running_bundle(*bundle)) return found;
    if (!platform::detection_traits().traces_running_applications) return std::nullopt;
    const fs::path root = process_table_root();
    return find_running_application(*bundle, detector::process_keywords(*canonical_client_id(client_id)),
                                    process_and_ancestors(static_cast<int>(::getpid()), root), root);
}

}  // namespace clients
