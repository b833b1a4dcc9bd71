// The files each client's operations may write (injection, skill install and removal, the
// Codex quick settings and session repair). A restore writes only these: the paths in a
// snapshot's manifest come from a file on disk, and a changed manifest must never make
// us write anywhere else.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "clients/snapshots/snapshot_store.hpp"

namespace clients::snapshots {

// True when `path` (absolute, in plain form) is a file that an operation on `client_id`
// (a catalogue id) writes, recorded as `kind`. Places are resolved against the current
// home directory and environment.
[[nodiscard]] bool is_client_file(std::string_view client_id, const std::filesystem::path& path, FileKind kind);

// For a file inside a folder that belongs to us as a whole (the image skill's package),
// that folder; nullopt for every other file. A restore that removes the last file of such
// a folder removes the folder too, so no empty package is taken for an installed one.
[[nodiscard]] std::optional<std::filesystem::path> owned_folder_of(std::string_view client_id,
                                                                   const std::filesystem::path& path);

}  // namespace clients::snapshots
