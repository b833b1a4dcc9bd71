// Replacing a file so that readers only ever see the old or the new content: the bytes go
// to a temporary file in the same directory, are flushed to disk and renamed over the
// target. Symbolic links are written through, and permission bits are kept.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace clients::atomic_file {

// Who may read a file that does not exist yet. An existing file always keeps its bits.
enum class NewFileAccess {
    Shared,     // 0666 before the process umask, as an ordinary created file
    OwnerOnly,  // 0600: the file holds a secret such as an API key
};

// Writes `content` as the whole new content of `target`. When `target` is a symbolic
// link (possibly a chain), the file it finally points to is replaced and the link stays.
// The replaced file keeps its permission bits and, where allowed, its owner and group; a
// file we may not write is refused as a plain write would be, though the folder allows it.
// On failure the target is untouched, no temporary file is left behind, and the error
// is the system's description of what failed. Temporaries of the same target that a
// killed run left (our own naming, a minute old) are removed on the way.
[[nodiscard]] std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                                            std::string_view content,
                                                            NewFileAccess access_if_new = NewFileAccess::Shared);

// As replace_file, but the file gets exactly the permission bits `mode`, whether it
// existed or not: putting a file back as it once was.
[[nodiscard]] std::expected<void, std::string> replace_file_with_mode(const std::filesystem::path& target,
                                                                      std::string_view content, unsigned mode);

// Copies `source` (followed through links) to `destination` with the same atomic
// replacement, a piece at a time (the file is never held in memory whole); the copy gets
// the source's permission bits, so a backup of a private file stays private even when an
// older, more open backup was there.
[[nodiscard]] std::expected<void, std::string> copy_file(const std::filesystem::path& source,
                                                         const std::filesystem::path& destination);

// As copy_file, but the copy gets exactly the permission bits `mode`: putting a file back
// from a stored copy.
[[nodiscard]] std::expected<void, std::string> copy_file_with_mode(const std::filesystem::path& source,
                                                                   const std::filesystem::path& destination,
                                                                   unsigned mode);

// The whole content of a file, followed through links; the error is the system's text.
[[nodiscard]] std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// The file a path finally names once every symbolic link of its last component has been
// followed (relative link texts resolve against the link's own folder). A path that is no
// link is returned as is; a dangling link gives the path it points to. Fails on a loop.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_final_target(
    const std::filesystem::path& path);

}  // namespace clients::atomic_file
