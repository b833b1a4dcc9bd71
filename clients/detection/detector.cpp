// Per-client detectors as one shared route driven by a table per client (the tables are in
// detector_tables).
#include "clients/detection/detector.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <system_error>

#include "clients/detection/desktop_entries.hpp"
#include "clients/detection/detector_tables.hpp"
#include "clients/io/child_process.hpp"
#include "clients/detection/detection_helpers.hpp"
#include "clients/io/platform.hpp"
#include "clients/io/scheme_handler.hpp"
#include "clients/io/text.hpp"
#include "clients/io/path_exists.hpp"

namespace fs = std::filesystem;

namespace clients::detector {
namespace {

// The trimmed copy serves only the blank test; the checks below receive the path exactly as
// configured. A refusal is not an error: run_detector simply goes on to its next step.
bool custom_path_accepted(CustomRule rule, const std::string& path) {
    std::string_view trimmed = trim(path);
    if (trimmed.empty()) return false;
    switch (rule) {
        case CustomRule::Exists:
            return path_exists(path);
        // Helper paths are refused before anything else, so an existing file under "/bin/" still
        // fails here. The two address forms are accepted without a disk check because they name no
        // file that path_exists could find. Both comparisons are case-sensitive.
        case CustomRule::CodexRule:
            if (is_cli_or_bin_path(path)) return false;
            return path_exists(path) || path.starts_with("shell:AppsFolder\\") || path == "codex://";
    }
    return false;
}

// The launchers whose own file name carries one of the client's words and that count as a
// client's launcher. Matching by file name only keeps a home folder such as /home/claude
// from making every launcher in it a hit.
std::vector<AppBundleEntry> client_launchers(const std::vector<AppBundleEntry>& launchers,
                                             const std::vector<std::string_view>& keywords) {
    std::vector<AppBundleEntry> hits;
    for (const auto& entry : launchers) {
        // Only the launcher's name was lower-cased beforehand, so the keywords must already be
        // lower case to match. An empty keyword list yields no hits.
        const bool named = std::ranges::any_of(keywords, [&](auto k) { return entry.lower_file_name.contains(k); });
        if (named && desktop_entries::counts_as_client_launcher(entry.path)) hits.push_back(entry);
    }
    return hits;
}

// Builds the search list in order of preference, since the caller takes the first entry that
// exists. For Codex that is 10 table places, 3 fixed Linux places, 1 under home and then at most 2
// AppImages, one per folder. AppImages therefore count only when no installed copy exists.
std::vector<fs::path> all_candidates(const DetectorTable& table, const SystemDirectories& dirs) {
    std::vector<fs::path> list = table.candidates(dirs);
    const LinuxPlaces& places = table.linux_places;
    for (auto place : places.fixed) list.emplace_back(place);
    // These places must stay relative: joining an absolute path with operator/ would discard the
    // home folder.
    for (auto place : places.under_home) list.push_back(dirs.home / place);
    for (auto folder : kAppImageFolders) {
        if (auto image = find_appimage(dirs.home / folder, places.appimage_prefixes)) list.push_back(*image);
    }
    return list;
}

// The last route of a detector: the configuration file alone (with no install path, or
// Codex's address).
bool found_by_configuration_only(const DetectedClientInfo& info) {
    // Tells the two configuration-only results of run_detector from the rest by their source text.
    // A "standard_path" record with an install path came from a candidate on disk and does not
    // count. Requiring config_path here is also what lets detect_all_clients dereference it
    // afterwards.
    if (!info.installed || !info.config_path || !info.source) return false;
    return *info.source == "protocol_fallback" || (*info.source == "standard_path" && !info.install_path);
}

// Takes back what `found` filled in. The id, name, configuration path, download address and
// is_running stay as they were.
DetectedClientInfo not_installed(DetectedClientInfo info) {
    info.installed = false;
    info.install_path.reset();
    info.version.reset();
    info.source.reset();
    return info;
}

// Short-circuits: the scheme handler is looked up only on platforms whose traits demand one;
// elsewhere the address counts as handled.
bool codex_address_handled() {
    return !platform::detection_traits().address_route_needs_handler || platform::has_scheme_handler("codex");
}

// Walks the routes from strongest to weakest evidence and returns at the first hit, so the order
// of the steps decides which source is reported. The table's id must be a catalogue id, because
// the lookup result is dereferenced directly.
DetectedClientInfo run_detector(const DetectorTable& table, const std::optional<std::string>& custom_path,
                                const std::vector<std::string>& process_names, const RunningProcesses& running,
                                const std::vector<AppBundleEntry>& launchers) {
    const CatalogueEntry& entry = *find_catalogue_entry(table.id);
    SystemDirectories dirs = get_system_directories();
    fs::path config_path = dirs.home / entry.config_relative_path;

    DetectedClientInfo info;
    info.id = entry.id;
    info.name = entry.name;
    info.config_path = path_text(config_path);
    info.download_url = entry.download_url;
    // The probe is independent of the routes below: is_running can be true in a record found
    // through a custom path, or in one where no route succeeds.
    for (auto probe : table.probe_names) {
        if (is_process_running(probe, running)) {
            info.is_running = true;
            break;
        }
    }

    // Completes the shared record by reference and returns a copy, so anything set earlier, such
    // as is_running, is carried along. The source texts passed in are compared again in
    // found_by_configuration_only; change them in both places.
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
    // The keywords may match a process that the probe names missed, so is_running is set again
    // here. The names come prefiltered by filter_client_process_names, which means a new keyword
    // works only if its processes pass that filter too.
    if (auto process = find_from_procs(process_names, table.process_keywords)) {
        info.is_running = true;
        return found(*process, "进程运行中", "running_process");
    }
    // The launchers are narrowed by file name first, so the keyword search can choose only among
    // entries that carry a client word in their own name.
    if (auto launcher = find_from_shortcuts(client_launchers(launchers, table.shortcut_keywords),
                                            table.shortcut_keywords)) {
        return found(*launcher, "快捷方式", "desktop_shortcut");
    }
    // Only the first existing candidate is judged. If the table's rule refuses it as a helper
    // path, control passes to the no-candidate rule below.
    if (auto candidate = find_first_existing_file(all_candidates(table, dirs))) {
        std::string text = path_text(*candidate);
        if (table.candidate_rule == CandidateRule::Exists || !is_cli_or_bin_path(text)) {
            return found(text, entry.standard_place_label, "standard_path");
        }
    }
    // Here the configuration file is the only evidence left. The standard-place case passes no
    // install path, and that gap is what marks the record as resting on configuration alone. Codex
    // needs a usable address as well as the file.
    switch (table.no_candidate) {
        case NoCandidate::ConfigMeansStandardPlace:
            if (path_exists(config_path)) return found(std::nullopt, entry.standard_place_label, "standard_path");
            break;
        case NoCandidate::ConfigMeansCodexProtocol:
            if (path_exists(config_path) && codex_address_handled()) {
                return found("codex://", "协议关联", "protocol_fallback");
            }
            break;
        case NoCandidate::NotFound:
            break;
    }
    return info;
}

}  // namespace

std::vector<std::string> filter_client_process_names(std::vector<std::string> names) {
    // "openclaw" joins the client words: without it an OpenClaw process could never reach
    // the ClawBot detector's own "openclaw" keywords.
    static constexpr std::array<std::string_view, 7> kWords = {"codex",  "chatgpt", "claude",  "opencode",
                                                               "hermes", "clawbot", "openclaw"};
    // Compares a lower-cased copy but keeps the original spelling, order and duplicates:
    // "/opt/Codex/codex" stays as written, while "/usr/bin/bash" is dropped.
    std::erase_if(names, [](const std::string& name) {
        const std::string lower = ascii_lower(name);
        return std::ranges::none_of(kWords, [&](std::string_view word) { return lower.contains(word); });
    });
    return names;
}

std::vector<std::string> filter_client_process_names(std::string_view listing) {
    return filter_client_process_names(trimmed_lines(utf8_lossy(listing)));
}

std::vector<std::string> list_client_process_names(const RunningProcesses& running) {
    if (platform::detection_traits().ps_lists_executable_paths) {
        auto listing = run_tool({"ps", "-eo", "comm"});
        // A failed `ps` means no names rather than an error; the running-process step then finds
        // nothing and the other steps still run.
        if (!listing) return {};
        return filter_client_process_names(listing->standard_output);
    }
    // In bare names a command-line tool's "/bin/" could never show.
    std::vector<std::string> executables;
    for (const auto& executable : running.executables()) executables.push_back(utf8_lossy(executable));
    return filter_client_process_names(std::move(executables));
}

std::vector<std::string_view> process_keywords(std::string_view client_id) {
    // Walking the list calls all five accessors, so the first call builds every table. The
    // returned vector is a copy, but its views point at string literals and stay valid. The id is
    // compared exactly, so callers pass the canonical form.
    for (const DetectorTable* table : {&codex_table(), &claude_table(), &opencode_table(), &hermes_table(),
                                       &clawbot_table()}) {
        if (table->id == client_id) return table->process_keywords;
    }
    return {};
}

// An empty list is enough to switch the shortcut step off; run_detector needs no platform test of
// its own.
std::vector<AppBundleEntry> list_client_launchers() {
    if (!platform::detection_traits().launchers_are_shortcuts) return {};
    return desktop_entries::list_launchers();
}

// The five wrappers differ only in their table. They share one signature so that
// detect_all_clients can keep them in an array of function pointers.
DetectedClientInfo detect_codex(const std::optional<std::string>& custom_path,
                                const std::vector<std::string>& process_names, const RunningProcesses& running,
                                const std::vector<AppBundleEntry>& launchers) {
    return run_detector(codex_table(), custom_path, process_names, running, launchers);
}
DetectedClientInfo detect_claude(const std::optional<std::string>& custom_path,
                                 const std::vector<std::string>& process_names, const RunningProcesses& running,
                                 const std::vector<AppBundleEntry>& launchers) {
    return run_detector(claude_table(), custom_path, process_names, running, launchers);
}
DetectedClientInfo detect_opencode(const std::optional<std::string>& custom_path,
                                   const std::vector<std::string>& process_names, const RunningProcesses& running,
                                   const std::vector<AppBundleEntry>& launchers) {
    return run_detector(opencode_table(), custom_path, process_names, running, launchers);
}
DetectedClientInfo detect_hermes(const std::optional<std::string>& custom_path,
                                 const std::vector<std::string>& process_names, const RunningProcesses& running,
                                 const std::vector<AppBundleEntry>& launchers) {
    return run_detector(hermes_table(), custom_path, process_names, running, launchers);
}
DetectedClientInfo detect_clawbot(const std::optional<std::string>& custom_path,
                                  const std::vector<std::string>& process_names, const RunningProcesses& running,
                                  const std::vector<AppBundleEntry>& launchers) {
    return run_detector(clawbot_table(), custom_path, process_names, running, launchers);
}

std::vector<DetectedClientInfo> detect_all_clients(const std::optional<CustomPaths>& custom_paths,
                                                   const CreatedByProgram& created_by_program) {
    return detect_all_clients(custom_paths, created_by_program, RunningProcesses::of_this_machine());
}

std::vector<DetectedClientInfo> detect_all_clients(const std::optional<CustomPaths>& custom_paths,
                                                   const CreatedByProgram& created_by_program,
                                                   const RunningProcesses& running) {
    using Detector = DetectedClientInfo (*)(const std::optional<std::string>&, const std::vector<std::string>&,
                                            const RunningProcesses&, const std::vector<AppBundleEntry>&);
    // The order here is the order of the returned records, and each id doubles as the key into
    // custom_paths. Default arguments do not carry over to function pointers, so the launchers
    // must be passed explicitly.
    static constexpr std::array<std::pair<std::string_view, Detector>, 5> kDetectors = {{
        {"codex", detect_codex},
        {"claude", detect_claude},
        {"opencode", detect_opencode},
        {"hermes", detect_hermes},
        {"clawbot", detect_clawbot},
    }};
    // Both lists are taken once before the loop, so all five detectors judge the same snapshot.
    const std::vector<std::string> process_names = list_client_process_names(running);
    const std::vector<AppBundleEntry> launchers = list_client_launchers();
    std::vector<DetectedClientInfo> records;
    records.reserve(kDetectors.size());
    for (auto [id, detect] : kDetectors) {
        std::optional<std::string> custom;
        if (custom_paths && !custom_paths->empty()) {
            // A missing key leaves `custom` unset. A blank value is passed on and then refused by
            // custom_path_accepted, so both end in automatic detection.
            if (auto it = custom_paths->find(std::string(id)); it != custom_paths->end()) custom = it->second;
        }
        DetectedClientInfo record = detect(custom, process_names, running, launchers);
        // The order of the tests matters: the second guarantees a config_path for the third to
        // dereference, and keeps the callback from being asked about clients with other evidence.
        // If only Claude's configuration exists and the callback reports it as created here, the
        // record turns into not installed; with a running Claude process found, its source is
        // "running_process" and the callback is not consulted.
        if (created_by_program && found_by_configuration_only(record) &&
            created_by_program(record.id, *record.config_path)) {
            record = not_installed(std::move(record));
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace clients::detector
