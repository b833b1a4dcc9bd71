// The system's file chooser, asked for the executable of a client the detection missed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace clients::processes {

// Null when the user cancelled or the chosen path does not exist.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> pick_client_executable(
    std::string_view client_name);

}  // namespace clients::processes
