// Atomic file replacement on POSIX: a TemporaryFile beside the target (exclusive, flushed,
// renamed, the folder synced), with the replaced file's ownership and bits kept.
#include "clients/io/atomic_file.hpp"

#include "clients/io/errno_text.hpp"
#include "clients/io/temporary_file.hpp"
#include "clients/io/unique_fd.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

namespace clients::atomic_file {
namespace fs = std::filesystem;
namespace {

// Linux follows at most 40 links in one lookup; we allow the same.
constexpr int kMaxLinkHops = 40;
// A temporary of ours this old belongs to a run that was killed: no live write takes
// anywhere near this long between creating its temporary and renaming it.
constexpr std::chrono::seconds kStaleTemporaryAge{60};

// Temporaries of a replaced file are named ".{name}.tmp-XXXXXXXX".
constexpr std::string_view kTemporaryTag = "tmp";

std::string temporary_prefix(const fs::path& final_target) {
    return TemporaryFile::name_prefix(final_target.filename().native(), kTemporaryTag);
}

// Our temporaries end in 8 characters of [a-z0-9] (ours) or 6 letters and digits (the
// batch writer's mkstemp); nothing else with a similar name is touched.
bool is_temporary_suffix(std::string_view suffix) {
    if (suffix.size() != 8 && suffix.size() != 6) return false;
    return std::ranges::all_of(suffix, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes temporaries of the same target that a killed run left behind: regular files of
// our own naming, owned by us, not changed for a minute. Best effort: a failure here must
// not stop the write.
void remove_stale_temporaries(const fs::path& final_target) {
    const fs::path folder = final_target.parent_path().empty() ? fs::path(".") : final_target.parent_path();
    const std::string prefix = temporary_prefix(final_target);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !is_temporary_suffix(name.substr(prefix.size()))) continue;
        struct stat info {};
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (now - info.st_mtim.tv_sec < kStaleTemporaryAge.count()) continue;
        (void)::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

// How the new file's permission bits are chosen.
struct ModeRule {
    NewFileAccess access_if_new = NewFileAccess::Shared;
    std::optional<mode_t> exact;  // set: always these bits (copies)
};

// The new content: bytes in memory, or everything an open file holds (copied a piece at a
// time, so a large file is never held in memory).
using Content = std::variant<std::string_view, int>;

std::expected<void, std::string> replace_with(const fs::path& target, Content content, ModeRule rule) {
    auto final_target = resolve_final_target(target);
    if (!final_target) return std::unexpected(final_target.error());
    if (final_target->filename().empty()) return std::unexpected(errno_text(EISDIR));

    struct stat existing {};
    const bool exists = ::stat(final_target->c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return std::unexpected(errno_text(EISDIR));
    // Renaming needs only the folder's permission, but a file its owner made read-only
    // (to protect it from programs like this one) must stay as it is.
    if (exists && ::faccessat(AT_FDCWD, final_target->c_str(), W_OK, AT_EACCESS) != 0) {
        return std::unexpected(errno_text(errno));
    }

    // A new file is created with its final bits so it is never more open than it should
    // be, not even for a moment; for a kept or exact mode, fchmod sets them below.
    const mode_t create_mode = rule.exact || exists || rule.access_if_new == NewFileAccess::OwnerOnly ? 0600 : 0666;
    remove_stale_temporaries(*final_target);
    const fs::path folder = final_target->parent_path();
    auto temporary = TemporaryFile::create(folder, final_target->filename().native(), kTemporaryTag, create_mode);
    if (!temporary) return std::unexpected(temporary.error());

    if (exists && !rule.exact && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Only a privileged process may give a file away; others keep their own ownership.
        (void)::fchown(temporary->fd(), existing.st_uid, existing.st_gid);
    }
    std::optional<mode_t> bits = rule.exact;
    if (!bits && exists) bits = existing.st_mode & 07777;
    if (bits && ::fchmod(temporary->fd(), *bits) != 0) return std::unexpected(errno_text(errno));

    auto written = std::holds_alternative<int>(content) ? temporary->append_file(std::get<int>(content))
                                                        : temporary->append(std::get<std::string_view>(content));
    if (!written) return written;
    return temporary->commit_as(*final_target);
}

std::expected<std::string, std::string> read_descriptor(int fd) {
    std::string content;
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        if (n == 0) return content;
        content.append(buffer.data(), static_cast<size_t>(n));
    }
}

}  // namespace

std::expected<fs::path, std::string> resolve_final_target(const fs::path& path) {
    fs::path current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::vector<char> buffer(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
        ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0) return std::unexpected(errno_text(errno));
        fs::path link_text(std::string(buffer.data(), static_cast<size_t>(length)));
        current = link_text.is_absolute() ? link_text : current.parent_path() / link_text;
    }
    return std::unexpected(errno_text(ELOOP));
}

std::expected<void, std::string> replace_file(const fs::path& target, std::string_view content,
                                              NewFileAccess access_if_new) {
    return replace_with(target, content, ModeRule{access_if_new, std::nullopt});
}

std::expected<void, std::string> replace_file_with_mode(const fs::path& target, std::string_view content,
                                                       unsigned mode) {
    return replace_with(target, content, ModeRule{NewFileAccess::OwnerOnly, static_cast<mode_t>(mode & 07777)});
}

std::expected<std::string, std::string> read_whole_file(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(errno_text(errno));
    return read_descriptor(fd.get());
}

namespace {

std::expected<void, std::string> copy_with(const fs::path& source, const fs::path& destination,
                                           std::optional<mode_t> exact_mode) {
    UniqueFd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(errno_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(errno_text(errno));
    return replace_with(destination, fd.get(),
                        ModeRule{NewFileAccess::OwnerOnly, exact_mode.value_or(info.st_mode & 07777)});
}

}  // namespace

std::expected<void, std::string> copy_file(const fs::path& source, const fs::path& destination) {
    return copy_with(source, destination, std::nullopt);
}

std::expected<void, std::string> copy_file_with_mode(const fs::path& source, const fs::path& destination,
                                                     unsigned mode) {
    return copy_with(source, destination, static_cast<mode_t>(mode & 07777));
}

}  // namespace clients::atomic_file
