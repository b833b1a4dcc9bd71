// Per-client detectors as one shared route driven by a table per client.
#include "clients/detector.hpp"

#include <array>
#include <functional>
#include <system_error>

#include "clients/io/child_process.hpp"
#include "clients/detection_helpers.hpp"
#include "clients/io/text.hpp"
#include "clients/io/path_exists.hpp"

namespace fs = std::filesystem;

namespace clients::detector {
namespace {

enum class CustomRule { Exists, CodexRule };
enum class CandidateRule { Exists, NotCliPath };
enum class NoCandidate { NotFound, ConfigMeansStandardPlace, ConfigMeansCodexProtocol };

struct DetectorTable {
    std::string_view id;
    std::vector<std::string_view> probe_names;
    CustomRule custom_rule;
    std::vector<std::string_view> process_keywords;
    std::function<std::vector<fs::path>(const SystemDirectories&)> candidates;
    CandidateRule candidate_rule;
    NoCandidate no_candidate;
};

bool custom_path_accepted(CustomRule rule, const std::string& path) {
    std::string_view trimmed = trim(path);
    if (trimmed.empty()) return false;
    switch (rule) {
        case CustomRule::Exists:
            return path_exists(path);
        case CustomRule::CodexRule:
            if (is_cli_or_bin_path(path)) return false;
            return path_exists(path) || path.starts_with("shell:AppsFolder\\") || path == "codex://";
    }
    return false;
}

DetectedClientInfo run_detector(const DetectorTable& table, const std::optional<std::string>& custom_path,
                                const std::vector<std::string>& process_names) {
    const CatalogueEntry& entry = *find_catalogue_entry(table.id);
    SystemDirectories dirs = get_system_directories();
    fs::path config_path = dirs.home / entry.config_relative_path;

    DetectedClientInfo info;
    info.id = entry.id;
    info.name = entry.name;
    info.config_path = path_text(config_path);
    info.download_url = entry.download_url;
    for (auto probe : table.probe_names) {
        if (is_process_running(probe)) {
            info.is_running = true;
            break;
        }
    }

    auto found = [&](std::optional<std::string> install_path, std::string_view version, std::string_view source) {
        info.installed = true;
        info.install_path = std::move(install_path);
        info.version = std::string(version);
        info.source = std::string(source);
        return info;
    };

    if (custom_path && custom_path_accepted(table.custom_rule, *custom_path)) {
        return found(*custom_path, "已自定义", "custom");
    }
    if (auto process = find_from_procs(process_names, table.process_keywords)) {
        info.is_running = true;
        return found(*process, "进程运行中", "running_process");
    }
    if (auto candidate = find_first_existing_file(table.candidates(dirs))) {
        std::string text = path_text(*candidate);
        if (table.candidate_rule == CandidateRule::Exists || !is_cli_or_bin_path(text)) {
            return found(text, entry.standard_place_label, "standard_path");
        }
    }
    switch (table.no_candidate) {
        case NoCandidate::ConfigMeansStandardPlace:
            if (path_exists(config_path)) return found(std::nullopt, entry.standard_place_label, "standard_path");
            break;
        case NoCandidate::ConfigMeansCodexProtocol:
            if (path_exists(config_path)) return found("codex://", "协议关联", "protocol_fallback");
            break;
        case NoCandidate::NotFound:
            break;
    }
    return info;
}

std::vector<fs::path> hermes_candidates(const SystemDirectories& d) {
    std::vector<fs::path> list;
    // The lower-case hit goes first, so it is inserted last at the front.
    const fs::path search_root = d.local_app_data / "hermes";
    if (auto hit = find_in_subdirectories(search_root, "hermes.exe")) list.push_back(*hit);
    if (auto hit = find_in_subdirectories(search_root, "Hermes.exe")) list.push_back(*hit);
    for (fs::path fixed : {
             d.local_app_data / "hermes" / "hermes-agent" / "apps" / "desktop" / "release" / "win-unpacked" /
                 "Hermes.exe",
             d.local_app_data / "Programs" / "Hermes" / "hermes.exe",
             d.program_files / "Hermes Agent" / "hermes.exe",
             d.local_app_data / "Hermes Agent" / "hermes.exe",
             fs::path("/Applications/Hermes.app"),
             d.home / "Applications" / "Hermes.app",
         }) {
        list.push_back(std::move(fixed));
    }
    return list;
}

const DetectorTable& codex_table() {
    static const DetectorTable table{
        "codex",
        {"codex.exe", "Codex.exe", "ChatGPT.exe", "Codex", "ChatGPT"},
        CustomRule::CodexRule,
        {"codex.exe", "chatgpt.exe", "codex", "chatgpt"},
        [](const SystemDirectories& d) {
            return std::vector<fs::path>{
                d.local_app_data / "Programs" / "codex" / "Codex.exe",
                d.local_app_data / "Programs" / "OpenAI Codex" / "Codex.exe",
                d.local_app_data / "OpenAI" / "Codex" / "Codex.exe",
                d.local_app_data / "codex" / "Codex.exe",
                d.program_files / "OpenAI Codex" / "Codex.exe",
                d.program_files / "Codex" / "Codex.exe",
                "/Applications/Codex.app",
                "/Applications/ChatGPT.app",
                d.home / "Applications" / "Codex.app",
                d.home / "Applications" / "ChatGPT.app",
            };
        },
        CandidateRule::NotCliPath,
        NoCandidate::ConfigMeansCodexProtocol,
    };
    return table;
}

const DetectorTable& claude_table() {
    static const DetectorTable table{
        "claude",
        {"Claude.exe", "claude.exe", "Claude"},
        CustomRule::Exists,
        {"claude.exe", "claude"},
        [](const SystemDirectories& d) {
            return std::vector<fs::path>{
                d.local_app_data / "Programs" / "Claude" / "Claude.exe",
                d.local_app_data / "Claude" / "Claude.exe",
                d.program_files / "Claude" / "Claude.exe",
                "/Applications/Claude.app",
                d.home / "Applications" / "Claude.app",
            };
        },
        CandidateRule::Exists,
        NoCandidate::ConfigMeansStandardPlace,
    };
    return table;
}

const DetectorTable& opencode_table() {
    static const DetectorTable table{
        "opencode",
        {"opencode.exe", "OpenCode.exe", "OpenCode"},
        CustomRule::Exists,
        {"opencode.exe", "opencode"},
        [](const SystemDirectories& d) {
            return std::vector<fs::path>{
                d.local_app_data / "Programs" / "OpenCode" / "OpenCode.exe",
                d.local_app_data / "Programs" / "opencode" / "opencode.exe",
                d.program_files / "OpenCode" / "OpenCode.exe",
                "/Applications/OpenCode.app",
                d.home / "Applications" / "OpenCode.app",
            };
        },
        CandidateRule::Exists,
        NoCandidate::ConfigMeansStandardPlace,
    };
    return table;
}

const DetectorTable& hermes_table() {
    static const DetectorTable table{
        "hermes",
        {"hermes.exe", "Hermes.exe", "Hermes"},
        CustomRule::Exists,
        {"hermes.exe", "hermes"},
        hermes_candidates,
        CandidateRule::Exists,
        NoCandidate::NotFound,
    };
    return table;
}

const DetectorTable& clawbot_table() {
    static const DetectorTable table{
        "clawbot",
        {"openclaw.exe", "OpenClaw.exe", "clawbot.exe", "claw.exe", "OpenClaw", "ClawBot"},
        CustomRule::Exists,
        {"openclaw.exe", "clawbot.exe", "claw.exe", "openclaw", "clawbot"},
        [](const SystemDirectories& d) {
            return std::vector<fs::path>{
                d.home / ".cherrystudio" / "bin" / "openclaw.exe",
                d.home / ".openclaw" / "bin" / "openclaw.exe",
                d.local_app_data / "Programs" / "OpenClaw" / "openclaw.exe",
                d.local_app_data / "Programs" / "openclaw" / "openclaw.exe",
                d.local_app_data / "Programs" / "ClawBot" / "clawbot.exe",
                d.program_files / "OpenClaw" / "openclaw.exe",
                d.program_files / "ClawBot" / "clawbot.exe",
                "/Applications/ClawBot.app",
                "/Applications/OpenClaw.app",
                d.home / "Applications" / "ClawBot.app",
            };
        },
        CandidateRule::Exists,
        NoCandidate::ConfigMeansStandardPlace,
    };
    return table;
}

}  // namespace

std::vector<std::string> filter_client_process_names(std::string_view listing) {
    // "openclaw" joins the client words: without it an OpenClaw process could never reach
    // the ClawBot detector's own "openclaw" keywords.
    static constexpr std::array<std::string_view, 7> kWords = {"codex",  "chatgpt", "claude",  "opencode",
                                                               "hermes", "clawbot", "openclaw"};
    std::vector<std::string> names;
    for (auto& line : trimmed_lines(utf8_lossy(listing))) {
        std::string lower = ascii_lower(line);
        for (auto word : kWords) {
            if (lower.contains(word)) {
                names.push_back(std::move(line));
                break;
            }
        }
    }
    return names;
}

std::vector<std::string> list_client_process_names() {
    auto listing = run_tool({"ps", "-eo", "comm"});
    if (!listing) return {};
    return filter_client_process_names(listing->standard_output);
}

DetectedClientInfo detect_codex(const std::optional<std::string>& custom_path,
                                const std::vector<std::string>& process_names) {
    return run_detector(codex_table(), custom_path, process_names);
}
DetectedClientInfo detect_claude(const std::optional<std::string>& custom_path,
                                 const std::vector<std::string>& process_names) {
    return run_detector(claude_table(), custom_path, process_names);
}
DetectedClientInfo detect_opencode(const std::optional<std::string>& custom_path,
                                   const std::vector<std::string>& process_names) {
    return run_detector(opencode_table(), custom_path, process_names);
}
DetectedClientInfo detect_hermes(const std::optional<std::string>& custom_path,
                                 const std::vector<std::string>& process_names) {
    return run_detector(hermes_table(), custom_path, process_names);
}
DetectedClientInfo detect_clawbot(const std::optional<std::string>& custom_path,
                                  const std::vector<std::string>& process_names) {
    return run_detector(clawbot_table(), custom_path, process_names);
}

std::vector<DetectedClientInfo> detect_all_clients(const std::optional<CustomPaths>& custom_paths) {
    using Detector = DetectedClientInfo (*)(const std::optional<std::string>&, const std::vector<std::string>&);
    static constexpr std::array<std::pair<std::string_view, Detector>, 5> kDetectors = {{
        {"codex", detect_codex},
        {"claude", detect_claude},
        {"opencode", detect_opencode},
        {"hermes", detect_hermes},
        {"clawbot", detect_clawbot},
    }};
    std::vector<std::string> process_names = list_client_process_names();
    std::vector<DetectedClientInfo> records;
    records.reserve(kDetectors.size());
    for (auto [id, detect] : kDetectors) {
        std::optional<std::string> custom;
        if (custom_paths && !custom_paths->empty()) {
            if (auto it = custom_paths->find(std::string(id)); it != custom_paths->end()) custom = it->second;
        }
        records.push_back(detect(custom, process_names));
    }
    return records;
}

}  // namespace clients::detector
