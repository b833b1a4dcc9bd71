// Batch replacement on POSIX: temporaries written and closed one by one, one syncfs per
// file system for all of them, then the renames and one fsync per folder. Each file still
// goes from old to new content in one step; only the flushes are shared.
#include "clients/io/atomic_batch.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "clients/io/atomic_file.hpp"
#include "clients/io/unique_fd.hpp"

namespace clients::atomic_batch {
namespace {

namespace fs = std::filesystem;

bool write_all(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

fs::path folder_of(const fs::path& path) { return path.parent_path().empty() ? fs::path(".") : path.parent_path(); }

// Flushes the file system holding `folder` (Linux), or the listed files one by one
// where no such call exists.
bool flush_file_system(const fs::path& folder, [[maybe_unused]] const std::vector<fs::path>& files) {
#ifdef __linux__
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && ::syncfs(fd.get()) == 0;
#else
    for (const auto& file : files) {
        UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid() || ::fsync(fd.get()) != 0) return false;
    }
    return true;
#endif
}

void flush_folder(const fs::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) (void)::fsync(fd.get());
}

}  // namespace

bool FileSnapshot::take(const fs::path& path, FileSnapshot& out) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    out = {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
    return true;
}

bool FileSnapshot::same_as(const FileSnapshot& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

BatchReplace::~BatchReplace() {
    for (const auto& staged : staged_) ::unlink(staged.temporary.c_str());
}

bool BatchReplace::stage(const fs::path& target, std::string_view content, const FileSnapshot& read_as) {
    auto final_target = atomic_file::resolve_final_target(target);
    if (!final_target) return false;
    struct stat existing {};
    if (::stat(final_target->c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return false;
    // As with a single replacement: a file its owner made read-only stays as it is, even
    // though the folder would allow the rename.
    if (::faccessat(AT_FDCWD, final_target->c_str(), W_OK, AT_EACCESS) != 0) return false;

    std::string pattern =
        (folder_of(*final_target) / ("." + final_target->filename().string() + ".tmp-XXXXXX")).string();
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));  // created 0600
    if (!fd.valid()) return false;
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        (void)::fchown(fd.get(), existing.st_uid, existing.st_gid);  // only a privileged process may
    }
    bool ok = ::fchmod(fd.get(), existing.st_mode & 07777) == 0 && write_all(fd.get(), content);
    ok = fd.close() == 0 && ok;
    if (!ok) {
        ::unlink(pattern.c_str());
        return false;
    }
    staged_.push_back({fs::path(pattern), *final_target, read_as});
    return true;
}

std::size_t BatchReplace::commit() {
    std::vector<Staged> staged = std::move(staged_);
    staged_.clear();
    auto discard_all = [&] {
        for (const auto& item : staged) ::unlink(item.temporary.c_str());
        return std::size_t{0};
    };

    // One flush per file system: the new contents are on disk before any rename.
    std::set<dev_t> flushed_devices;
    std::vector<fs::path> temporaries;
    for (const auto& item : staged) temporaries.push_back(item.temporary);
    for (const auto& item : staged) {
        if (flushed_devices.contains(item.read_as.device)) continue;
        if (!flush_file_system(folder_of(item.temporary), temporaries)) return discard_all();
        flushed_devices.insert(item.read_as.device);
    }

    std::size_t replaced = 0;
    std::set<fs::path> folders;
    for (const auto& item : staged) {
        FileSnapshot now;
        if (!FileSnapshot::take(item.target, now) || !now.same_as(item.read_as) ||
            ::rename(item.temporary.c_str(), item.target.c_str()) != 0) {
            ::unlink(item.temporary.c_str());
            continue;
        }
        ++replaced;
        folders.insert(folder_of(item.target));
    }
    for (const auto& folder : folders) flush_folder(folder);
    return replaced;
}

}  // namespace clients::atomic_batch
