// A file written under a temporary name in its final folder and renamed into place when
// complete: created exclusively (no one else's file is ever reused), flushed before the
// rename, removed again unless it was renamed. The one helper behind atomic replacement of
// a whole file and behind content written piece by piece (a download too large for memory).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace clients {

class TemporaryFile {
public:
    // ".{name}.{tag}-XXXXXXXX" in `folder`, opened for reading and writing with `mode`.
    [[nodiscard]] static std::expected<TemporaryFile, std::string> create(const std::filesystem::path& folder,
                                                                          std::string_view name, std::string_view tag,
                                                                          mode_t mode);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::uint64_t size() const { return size_; }

    // Appends; the error is the system's description (a full disk, a size limit).
    [[nodiscard]] std::expected<void, std::string> append(std::string_view bytes);
    // Drops everything written so far (a download that must start over).
    [[nodiscard]] std::expected<void, std::string> truncate();
    // Appends everything `source_fd` holds from its start (the descriptor's own position
    // is not used, so the caller may keep using it).
    [[nodiscard]] std::expected<void, std::string> append_file(int source_fd);
    // Flushes to disk and renames over `target`; from then on the file is the target's.
    [[nodiscard]] std::expected<void, std::string> commit_as(const std::filesystem::path& target);

    // The name prefix every temporary of `name` and `tag` starts with (for clearing leftovers).
    [[nodiscard]] static std::string name_prefix(std::string_view name, std::string_view tag);
    // Whether `file_name` is the name of some temporary with `tag` (of any target name).
    [[nodiscard]] static bool is_temporary_name(std::string_view file_name, std::string_view tag);

private:
    TemporaryFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    bool committed_ = false;
};

}  // namespace clients
