// The user's home directory: $HOME when set and not empty, else the password database.
#pragma once

#include <filesystem>
#include <optional>

namespace clients {

[[nodiscard]] std::optional<std::filesystem::path> home_directory();

}  // namespace clients
