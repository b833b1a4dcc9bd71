// The detection pass: one read of the running processes shared by the five per-client
// detectors (their probes and their running-process step), each
// walking custom path, running process, standard candidates and its no-candidate rule.
//
// The shortcut step between the running-process and candidate steps is fed with Linux
// desktop entries (launchers); on macOS it stays inert, so a bundle under /Applications
// keeps the "standard_path" route instead of being relabelled.
#pragma once

#include <map>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clients/catalogue.hpp"
#include "clients/detection/detection_helpers.hpp"

namespace clients::detector {

using CustomPaths = std::map<std::string, std::string>;

// The executable paths of the running processes that name one of the managed clients, in
// listing order: on macOS the trimmed lines of `ps -eo comm`, on Linux from the table read
// for the pass.
[[nodiscard]] std::vector<std::string> list_client_process_names(const RunningProcesses& running);
[[nodiscard]] std::vector<std::string> filter_client_process_names(std::vector<std::string> names);
[[nodiscard]] std::vector<std::string> filter_client_process_names(std::string_view listing);

// The process keywords of a catalogue id's detector (empty for any other id).
[[nodiscard]] std::vector<std::string_view> process_keywords(std::string_view client_id);

// The launchers the shortcut step matches, listed once per pass (none on macOS).
[[nodiscard]] std::vector<AppBundleEntry> list_client_launchers();

[[nodiscard]] DetectedClientInfo detect_codex(const std::optional<std::string>& custom_path,
                                              const std::vector<std::string>& process_names,
                                              const RunningProcesses& running,
                                              const std::vector<AppBundleEntry>& launchers = {});
[[nodiscard]] DetectedClientInfo detect_claude(const std::optional<std::string>& custom_path,
                                               const std::vector<std::string>& process_names,
                                               const RunningProcesses& running,
                                               const std::vector<AppBundleEntry>& launchers = {});
[[nodiscard]] DetectedClientInfo detect_opencode(const std::optional<std::string>& custom_path,
                                                 const std::vector<std::string>& process_names,
                                                 const RunningProcesses& running,
                                                 const std::vector<AppBundleEntry>& launchers = {});
[[nodiscard]] DetectedClientInfo detect_hermes(const std::optional<std::string>& custom_path,
                                               const std::vector<std::string>& process_names,
                                               const RunningProcesses& running,
                                               const std::vector<AppBundleEntry>& launchers = {});
[[nodiscard]] DetectedClientInfo detect_clawbot(const std::optional<std::string>& custom_path,
                                                const std::vector<std::string>& process_names,
                                                const RunningProcesses& running,
                                                const std::vector<AppBundleEntry>& launchers = {});

// Whether this program created a client's configuration file (it did not exist before
// our first write). Given, such a file is no evidence that the client is installed.
using CreatedByProgram = std::function<bool(std::string_view client_id, const std::filesystem::path& config_path)>;

// Five records in catalogue order, from one read of the machine's processes. Never fails.
[[nodiscard]] std::vector<DetectedClientInfo> detect_all_clients(const std::optional<CustomPaths>& custom_paths,
                                                                 const CreatedByProgram& created_by_program = {});
// The same pass over processes read beforehand.
[[nodiscard]] std::vector<DetectedClientInfo> detect_all_clients(const std::optional<CustomPaths>& custom_paths,
                                                                 const CreatedByProgram& created_by_program,
                                                                 const RunningProcesses& running);

}  // namespace clients::detector
