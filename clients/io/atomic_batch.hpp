// Replacing many files at once, each one atomically (a temporary beside it, renamed over
// it), with one flush to disk for the whole batch instead of two per file: rewriting
// thousands of session files stays a matter of seconds, not minutes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace clients::atomic_batch {

// What a file looked like when it was read; a file that changed since is not replaced,
// so a line its owner appended meanwhile is never lost.
struct FileSnapshot {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    [[nodiscard]] static bool take(const std::filesystem::path& path, FileSnapshot& out);
    [[nodiscard]] bool same_as(const FileSnapshot& other) const;
};

class BatchReplace {
public:
    BatchReplace() = default;
    ~BatchReplace();  // temporaries that were not committed are removed
    BatchReplace(const BatchReplace&) = delete;
    BatchReplace& operator=(const BatchReplace&) = delete;

    // Writes the new content of `target` (symbolic links followed) into a temporary file
    // beside it, with the target's permission bits and owner. False when that fails or
    // the target is not ours to write; the target is untouched either way until commit.
    bool stage(const std::filesystem::path& target, std::string_view content, const FileSnapshot& read_as);

    // Flushes every staged file to disk, renames each over its target unless the target
    // changed since it was read, then flushes the folders. Answers how many were replaced.
    std::size_t commit();

private:
    struct Staged {
        std::filesystem::path temporary;
        std::filesystem::path target;
        FileSnapshot read_as;
    };
    std::vector<Staged> staged_;
};

}  // namespace clients::atomic_batch
