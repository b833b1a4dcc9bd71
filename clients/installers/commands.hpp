// The installer commands: saving an image the page sends in Base64, finding a finished
// download, downloading with curl and opening the Downloads folder. Images are opened only
// after the publisher check.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients::commands {

// An image counts as a finished download only above this size.
inline constexpr std::uintmax_t kCompleteImageMinimumSize = 2 * 1024 * 1024;

// Standard alphabet; "=", space, tab, line feed, form feed and carriage return are skipped
// wherever they occur; leftover bits at the end are dropped; any other character fails.
[[nodiscard]] std::expected<std::string, std::string> decode_base64_lenient(std::string_view text);

// The last path component, with ".exe" turned into ".dmg" unless it already ends ".dmg".
[[nodiscard]] std::expected<std::string, std::string> installer_image_name(std::string_view file_name);

// The user's download folder (XDG_DOWNLOAD_DIR, else ~/Downloads); never created here.
[[nodiscard]] std::filesystem::path downloads_folder();

// The same folder, created when it is missing (a fresh account, a minimal desktop).
// Error: "创建下载目录 {folder} 失败: {system text}".
[[nodiscard]] std::expected<std::filesystem::path, std::string> ensure_downloads_folder();

// Where a finished download of this file may lie, in order of preference.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> installer_candidates(
    std::string_view file_name);

[[nodiscard]] bool is_complete_image(const std::filesystem::path& path);

[[nodiscard]] std::expected<std::string, std::string> save_and_run_installer(std::string_view file_name,
                                                                             std::string_view file_base64);
[[nodiscard]] std::expected<std::string, std::string> run_installer_file(std::string_view file_name);
// Blocks for the whole download: run it off the UI thread.
[[nodiscard]] std::expected<std::string, std::string> download_and_run_installer(std::string_view download_url,
                                                                                 std::string_view file_name);
[[nodiscard]] std::expected<std::string, std::string> open_downloads_folder();

}  // namespace clients::commands
