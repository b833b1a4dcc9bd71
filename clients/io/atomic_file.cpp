// Atomic file replacement on POSIX: O_EXCL temporary beside the target, fsync, rename,
// then a best-effort fsync of the folder so the rename itself survives a power cut.
#include "clients/io/atomic_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace clients::atomic_file {
namespace fs = std::filesystem;
namespace {

// Linux follows at most 40 links in one lookup; we allow the same.
constexpr int kMaxLinkHops = 40;
// Keeps ".{name}.tmp-XXXXXXXX" within the 255-byte limit of a file name.
constexpr size_t kMaxNameStemBytes = 200;
// A temporary of ours this old belongs to a run that was killed: no live write takes
// anywhere near this long between creating its temporary and renaming it.
constexpr std::chrono::seconds kStaleTemporaryAge{60};

std::string errno_text(int error) { return std::system_category().message(error); }

// Closes the descriptor and removes the temporary file unless the rename happened.
class TemporaryFile {
public:
    TemporaryFile(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile(TemporaryFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), renamed_(std::exchange(other.renamed_, true)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const fs::path& path() const { return path_; }
    // close() reports late write errors (for example on network file systems).
    [[nodiscard]] int close_checked() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void mark_renamed() { renamed_ = true; }

private:
    int fd_;
    fs::path path_;
    bool renamed_ = false;
};

std::string random_suffix() {
    static std::atomic<unsigned long long> counter{0};
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long value = seed ^ (static_cast<unsigned long long>(::getpid()) << 32) ^
                               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (int i = 0; i < 8; ++i) {
        out += kAlphabet[value % 36];
        value /= 36;
    }
    return out;
}

std::string temporary_prefix(const fs::path& final_target) {
    return "." + final_target.filename().native().substr(0, kMaxNameStemBytes) + ".tmp-";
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

std::expected<TemporaryFile, std::string> create_temporary_beside(const fs::path& final_target, mode_t create_mode) {
    fs::path folder = final_target.parent_path();
    const std::string prefix = temporary_prefix(final_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / (prefix + random_suffix());
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
        if (fd >= 0) return TemporaryFile(fd, std::move(candidate));
        if (errno != EEXIST) return std::unexpected(errno_text(errno));
    }
    return std::unexpected(errno_text(EEXIST));
}

std::expected<void, std::string> write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// How the new file's permission bits are chosen.
struct ModeRule {
    NewFileAccess access_if_new = NewFileAccess::Shared;
    std::optional<mode_t> exact;  // set: always these bits (copies)
};

std::expected<void, std::string> replace_with(const fs::path& target, std::string_view content, ModeRule rule) {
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
    auto temporary = create_temporary_beside(*final_target, create_mode);
    if (!temporary) return std::unexpected(temporary.error());

    if (exists && !rule.exact && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Only a privileged process may give a file away; others keep their own ownership.
        (void)::fchown(temporary->fd(), existing.st_uid, existing.st_gid);
    }
    std::optional<mode_t> bits = rule.exact;
    if (!bits && exists) bits = existing.st_mode & 07777;
    if (bits && ::fchmod(temporary->fd(), *bits) != 0) return std::unexpected(errno_text(errno));

    if (auto written = write_all(temporary->fd(), content); !written) return written;
    if (::fsync(temporary->fd()) != 0) return std::unexpected(errno_text(errno));
    if (temporary->close_checked() != 0) return std::unexpected(errno_text(errno));
    if (::rename(temporary->path().c_str(), final_target->c_str()) != 0) return std::unexpected(errno_text(errno));
    temporary->mark_renamed();
    sync_folder(final_target->parent_path().empty() ? fs::path(".") : final_target->parent_path());
    return {};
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_text(errno));
    auto content = read_descriptor(fd);
    ::close(fd);
    return content;
}

std::expected<void, std::string> copy_file(const fs::path& source, const fs::path& destination) {
    int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_text(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        return std::unexpected(errno_text(error));
    }
    auto content = read_descriptor(fd);
    ::close(fd);
    if (!content) return std::unexpected(content.error());
    return replace_with(destination, *content, ModeRule{NewFileAccess::OwnerOnly, info.st_mode & 07777});
}

}  // namespace clients::atomic_file
