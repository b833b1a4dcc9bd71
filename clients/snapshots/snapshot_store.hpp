// Snapshots of a client's files on disk: where they live
// ($XDG_DATA_HOME/zarvo-ai/snapshots/CLIENT/ID/, folders private to the user), the copies
// of the files and the manifest that describes them, checking the copies against their
// checksums (copies are taken and checked a piece at a time, never held whole in memory),
// and which snapshots are kept (the 20 newest, and every one that
// holds the first copy we ever took of some file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/snapshots/manifest.hpp"

namespace clients::sqlite {
class Database;
}

namespace clients::snapshots {

// Snapshots kept per client besides those holding the first copy of some file.
inline constexpr std::size_t kNewestKept = 20;

// When a new snapshot drops the snapshots beyond what is kept: at its first commit, or
// when its operation says so (a restore prunes only once the files are back, so the
// snapshot it restores is still there while it reads it).
enum class Pruning { OnFirstCommit, ByOperation };

// The folder holding every snapshot of `client_id` (a catalogue id); nothing is created.
[[nodiscard]] std::expected<std::filesystem::path, std::string> client_folder(std::string_view client_id);

// The copy of file number `index` of a snapshot folder.
[[nodiscard]] std::filesystem::path stored_copy(const std::filesystem::path& snapshot_folder, std::size_t index);

// True for the names we give snapshot folders: letters, digits and "-", nothing that
// could step out of the client's folder.
[[nodiscard]] bool is_snapshot_id(std::string_view id);

// A snapshot being filled while an operation runs. Files are added before each one
// changes; the manifest is rewritten (atomically) after every batch, so a snapshot on disk
// always describes exactly the copies it holds.
class SnapshotWriter {
public:
    // Creates the client's folder (0700) and a new, empty snapshot folder in it.
    [[nodiscard]] static std::expected<SnapshotWriter, std::string> create(
        std::string_view client_id, std::string_view operation, Pruning pruning = Pruning::OnFirstCommit);

    [[nodiscard]] const std::string& id() const { return manifest_.id; }
    [[nodiscard]] bool holds(const std::filesystem::path& path) const;

    // Records a file by its current bytes, copied a piece at a time from the start of the
    // descriptor `current`, and its mode; or as absent (nullopt).
    [[nodiscard]] std::expected<void, std::string> add_plain(const std::filesystem::path& path,
                                                             std::optional<int> current, unsigned mode,
                                                             FileKind kind = FileKind::Plain);
    // Records a database through `open_db`, a connection to it.
    [[nodiscard]] std::expected<void, std::string> add_database(const std::filesystem::path& path,
                                                                sqlite::Database& open_db);

    // Flushes the copies and writes the manifest; the first time, it also drops
    // snapshots beyond what is kept (unless the operation prunes by itself).
    [[nodiscard]] std::expected<void, std::string> commit();

private:
    SnapshotWriter(std::filesystem::path client_folder, std::filesystem::path folder, Manifest manifest,
                   Pruning pruning)
        : client_folder_(std::move(client_folder)),
          folder_(std::move(folder)),
          manifest_(std::move(manifest)),
          pruning_(pruning) {}

    std::filesystem::path client_folder_;
    std::filesystem::path folder_;
    Manifest manifest_;
    Pruning pruning_;
    std::size_t flushed_ = 0;  // files whose copies are known to be on disk
    bool committed_once_ = false;
};

// Every complete snapshot of the client, newest first. Unreadable manifests are skipped.
[[nodiscard]] std::expected<std::vector<Manifest>, std::string> list_snapshots(std::string_view client_id);

// For each manifest of `oldest_first` and each of its files: true when no older manifest
// records that file, so this copy is the file as it was before we first changed it.
[[nodiscard]] std::vector<std::vector<bool>> first_copies(const std::vector<Manifest>& oldest_first);

// The manifest of one snapshot, read as outside input: every field checked for its type.
[[nodiscard]] std::expected<Manifest, std::string> load_manifest(std::string_view client_id,
                                                                 std::string_view snapshot_id);

// Checks the stored copy of each file that existed against its recorded size and SHA-256,
// reading each a piece at a time. The error names the first file that fails.
[[nodiscard]] std::expected<void, std::string> verify_copies(const Manifest& manifest);

// Removes snapshots beyond the 20 newest, except those that hold the earliest record of
// some file (together they are the state before we first changed anything) and the
// oldest, and folders of snapshots that were never completed; `current` is never touched.
void prune(const std::filesystem::path& client_folder, std::string_view current);

}  // namespace clients::snapshots
