// The private folder, the copy made through one descriptor, the check and the opener.
#include "clients/installers/installer_open.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "clients/installers/installer_signature.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/platform.hpp"
#include "clients/io/temporary_file.hpp"
#include "clients/io/text.hpp"
#include "clients/io/unique_fd.hpp"
#include "clients/settings.hpp"

namespace clients::installer_open {
namespace fs = std::filesystem;
namespace {

std::expected<fs::path, std::string> cache_folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg);
    auto home = home_directory();
    if (!home) return std::unexpected(std::string("无法确定用户主目录"));
    return *home / ".cache";
}

std::expected<fs::path, std::string> private_folder_location() {
    auto cache = cache_folder();
    if (!cache) return std::unexpected(cache.error());
    return *cache / settings::kCacheFolderName / "installers";
}

// The last folder must be a real folder of ours: a link or someone else's folder there
// would let another user read or replace what we are about to open.
std::expected<void, std::string> ensure_private_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno_text(errno));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(errno_text(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return std::unexpected("不是本用户的私有文件夹: " + path_text(folder));
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        return std::unexpected(errno_text(errno));
    }
    return {};
}

std::string not_verified(const fs::path& shown, std::string_view reason) {
    return installer_signature::not_verified_message(shown, reason);
}

}  // namespace

std::expected<fs::path, std::string> private_installer_folder() {
    auto folder = private_folder_location();
    if (!folder) return std::unexpected(folder.error());
    if (auto ready = ensure_private_folder(*folder); !ready) return std::unexpected(ready.error());
    return folder;
}

void remove_private_copies() {
    auto location = private_folder_location();
    std::error_code ec;
    if (!location || !fs::is_directory(fs::symlink_status(*location, ec))) return;
    auto folder = private_installer_folder();
    if (!folder) return;
    for (const auto& entry : fs::directory_iterator(*folder, ec)) {
        if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) fs::remove(entry.path(), ec);
    }
}

std::expected<fs::path, std::string> stage_verified_copy(int source_fd, std::string_view image_name,
                                                        const fs::path& shown) {
    auto folder = private_installer_folder();
    if (!folder) return std::unexpected(not_verified(shown, "无法准备私有副本: " + folder.error()));
    auto copy = TemporaryFile::create(*folder, image_name, "copy", 0600);
    if (!copy) return std::unexpected(not_verified(shown, "无法准备私有副本: " + copy.error()));
    const fs::path staged = *folder / std::string(image_name);
    if (auto copied = copy->append_file(source_fd); !copied) {
        return std::unexpected(not_verified(shown, "无法读取文件: " + copied.error()));
    }
    if (auto committed = copy->commit_as(staged); !committed) {
        return std::unexpected(not_verified(shown, "无法准备私有副本: " + committed.error()));
    }
    if (auto verified = installer_signature::verify_installer_image(staged, shown); !verified) {
        // The user's file stays where it is; our copy of bytes we refuse has no use.
        std::error_code ignored;
        fs::remove(staged, ignored);
        return std::unexpected(verified.error());
    }
    return staged;
}

std::expected<std::string, std::string> open_staged_copy(const fs::path& staged, const fs::path& shown,
                                                         OpenMessages messages) {
    if (auto opened = platform::open_target(staged.string()); !opened) {
        return std::unexpected(std::string(messages.open_failure) + opened.error());
    }
    return std::string(messages.success) + path_text(shown);
}

std::expected<std::string, std::string> open_verified_copy(int source_fd, std::string_view image_name,
                                                           const fs::path& shown, OpenMessages messages) {
    auto staged = stage_verified_copy(source_fd, image_name, shown);
    if (!staged) return std::unexpected(staged.error());
    return open_staged_copy(*staged, shown, messages);
}

std::expected<std::string, std::string> open_verified_copy(const fs::path& image, OpenMessages messages) {
    UniqueFd fd(::open(image.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(not_verified(image, "无法读取文件: " + errno_text(errno)));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return std::unexpected(not_verified(image, "无法读取文件: " + errno_text(errno)));
    }
    if (!S_ISREG(info.st_mode)) return std::unexpected(not_verified(image, "不是普通文件"));
    return open_verified_copy(fd.get(), image.filename().string(), image, messages);
}

}  // namespace clients::installer_open
