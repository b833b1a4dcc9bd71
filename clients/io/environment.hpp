// Reading the environment. A variable set to the empty text counts as unset everywhere:
// an empty folder variable would otherwise make paths relative to the working folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace clients {

// The variable's value when it is set and not empty.
[[nodiscard]] std::optional<std::string> environment_value(const char* name);
[[nodiscard]] std::optional<std::filesystem::path> environment_path(const char* name);

}  // namespace clients
