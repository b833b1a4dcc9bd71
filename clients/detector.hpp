// The detection pass: one process listing shared by the five per-client detectors, each
// walking custom path, running process, standard candidates and its no-candidate rule.
//
// The optional shortcut step between the running-process and candidate steps is inert
// here: application bundles are reported through their standard candidates, so a bundle
// under /Applications keeps the "standard_path" route instead of being relabelled.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clients/catalogue.hpp"

namespace clients::detector {

using CustomPaths = std::map<std::string, std::string>;

// Trimmed lines of `ps -eo comm` that name one of the managed clients, in listing order.
[[nodiscard]] std::vector<std::string> list_client_process_names();
[[nodiscard]] std::vector<std::string> filter_client_process_names(std::string_view listing);

[[nodiscard]] DetectedClientInfo detect_codex(const std::optional<std::string>& custom_path,
                                              const std::vector<std::string>& process_names);
[[nodiscard]] DetectedClientInfo detect_claude(const std::optional<std::string>& custom_path,
                                               const std::vector<std::string>& process_names);
[[nodiscard]] DetectedClientInfo detect_opencode(const std::optional<std::string>& custom_path,
                                                 const std::vector<std::string>& process_names);
[[nodiscard]] DetectedClientInfo detect_hermes(const std::optional<std::string>& custom_path,
                                               const std::vector<std::string>& process_names);
[[nodiscard]] DetectedClientInfo detect_clawbot(const std::optional<std::string>& custom_path,
                                                const std::vector<std::string>& process_names);

// Five records in catalogue order. Never fails.
[[nodiscard]] std::vector<DetectedClientInfo> detect_all_clients(const std::optional<CustomPaths>& custom_paths);

}  // namespace clients::detector
