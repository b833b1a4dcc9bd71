// The user's home directory: $HOME when set and not empty, else the password database.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace clients {

[[nodiscard]] std::optional<std::filesystem::path> home_directory();

// The message of every operation that needs the home directory and cannot find it.
inline constexpr std::string_view kNoHomeMessage = "无法获取用户主目录";

// home_directory(), or kNoHomeMessage as the error.
[[nodiscard]] std::expected<std::filesystem::path, std::string> home_or_error();

}  // namespace clients
