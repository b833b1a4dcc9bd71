// The user's download folder as the desktop names it: XDG_DOWNLOAD_DIR in the user's
// user-dirs.dirs (e.g. "$HOME/下载" on a Chinese desktop), else ~/Downloads.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace clients::user_dirs {

// Never created here.
[[nodiscard]] std::filesystem::path download_folder(const std::filesystem::path& home);

// The download folder, created (with its missing parents) when it does not exist yet.
// Error: the system's description of why it could not be made.
[[nodiscard]] std::expected<std::filesystem::path, std::string> ensure_download_folder(
    const std::filesystem::path& home);

}  // namespace clients::user_dirs
