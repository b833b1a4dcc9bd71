// Opening an installer image so that the bytes we verify are the bytes that get opened: the
// image is copied, through one open file, into a private folder of ours (mode 0700 under
// the user's cache folder), the copy is verified and the copy is handed to the opener. A
// file in a shared place (the temporary folder) can no longer be swapped in between.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace clients::installer_open {

// <cache>/zarvo-ai/installers, <cache> being $XDG_CACHE_HOME when it is an absolute path,
// else ~/.cache. Created on demand with mode 0700; an existing folder must be ours and not
// a link, and has its mode tightened to 0700.
[[nodiscard]] std::expected<std::filesystem::path, std::string> private_installer_folder();

// Removes the copies left in the private folder (images opened by an earlier run). Does
// nothing when the folder does not exist or is not ours.
void remove_private_copies();

// The messages of one command: the prefix of a failed opener start and of success.
struct OpenMessages {
    std::string_view open_failure;
    std::string_view success;
};
// An image whose bytes we wrote, and one found on disk.
inline constexpr OpenMessages kSavedImage{"挂载安装镜像失败: ", "已成功挂载安装镜像: "};
inline constexpr OpenMessages kFoundImage{"打开安装镜像失败: ", "已成功打开安装镜像: "};

// Copies the image read from `source_fd` (from its start) into the private folder under
// `image_name` and verifies the copy; answers the copy. `shown` is the path the user knows
// the image by, which the messages name.
[[nodiscard]] std::expected<std::filesystem::path, std::string> stage_verified_copy(
    int source_fd, std::string_view image_name, const std::filesystem::path& shown);

// Hands a staged copy to the opener.
[[nodiscard]] std::expected<std::string, std::string> open_staged_copy(const std::filesystem::path& staged,
                                                                     const std::filesystem::path& shown,
                                                                     OpenMessages messages);

// Both steps. Copies the image read from `source_fd` (from its start) into the private folder under
// `image_name`, verifies the copy and opens it. `shown` is the path the user knows the image
// by; it names the image in every message. A failed check leaves the image where it is.
[[nodiscard]] std::expected<std::string, std::string> open_verified_copy(int source_fd, std::string_view image_name,
                                                                       const std::filesystem::path& shown,
                                                                       OpenMessages messages);

// The same for an image on disk, opened once by path.
[[nodiscard]] std::expected<std::string, std::string> open_verified_copy(const std::filesystem::path& image,
                                                                       OpenMessages messages);

}  // namespace clients::installer_open
