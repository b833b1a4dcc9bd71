// Starting and stopping the managed clients and opening web links: the stop by process
// pattern with its settle pause, the fallback application places, the launch target
// choice (custom path, detection, fallback, Codex's protocol address) and its three ways
// to start.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/detection/running_processes.hpp"

namespace clients::process_manager {

// Time given to stopped processes to exit before anything else happens.
inline constexpr std::chrono::milliseconds kStopSettlePause{600};

// The address that the system routes to the Codex desktop application.
inline constexpr std::string_view kCodexProtocolAddress = "codex://";

// The stop patterns of a client: its process names without their ".exe" endings.
// Empty for an id without a list.
[[nodiscard]] std::vector<std::string> stop_patterns(std::string_view client_id);

// The processes a stop of the client ends: every one whose command line matches one of its
// patterns, in any letter case, each id once and ascending.
[[nodiscard]] std::vector<int> stop_targets(std::string_view client_id, const RunningProcesses& running);

// Sends the termination signal to the stop targets among the machine's processes (where
// there is no process table, `pkill` does it per pattern), then pauses. True when the id
// has a list.
bool kill_client_process(std::string_view client_id);

// The first fallback application place of the client that exists and is no helper path.
[[nodiscard]] std::optional<std::filesystem::path> find_fallback_client_path(std::string_view client_id);

// Stops the client, chooses its target and starts it; the success message or the failure.
[[nodiscard]] std::expected<std::string, std::string> launch_client_app(std::string_view client_id,
                                                                        const std::optional<std::string>& custom_path);

// Opens a web or mail address with the system's default program; any other text is refused.
[[nodiscard]] std::expected<void, std::string> open_external_url(std::string_view url);

}  // namespace clients::process_manager
