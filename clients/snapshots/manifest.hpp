// The manifest of a snapshot: which files it holds, as they were, and its JSON form on
// disk, written by us and read back as outside input (every field checked for its type).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace clients::snapshots {

// A plain file is copied byte for byte; a database through SQLite's online backup, so a
// copy taken while the client holds it open (with a write-ahead log) is consistent. A
// database SQLite cannot read is kept byte for byte, and put back as a file.
enum class FileKind { Plain, Database, DatabaseBytes };

// One file as it was when the snapshot was taken.
struct FileRecord {
    std::filesystem::path path;  // as the operation names it (links are written through)
    bool existed = false;
    std::uint64_t size = 0;      // of the stored copy; 0 when the file did not exist
    std::string sha256;          // of the stored copy; empty when the file did not exist
    unsigned mode = 0;           // permission bits; 0 when the file did not exist
    FileKind kind = FileKind::Plain;
};

struct Manifest {
    std::string id;
    std::string client_id;
    std::string created_at;  // ISO-8601, UTC, milliseconds
    std::string operation;   // the command that made the change
    std::vector<FileRecord> files;
};

// The manifest as the two-space JSON text stored beside the copies.
[[nodiscard]] std::string manifest_text(const Manifest& manifest);

// A manifest read back from `text`; it must name `client_id` and `snapshot_id`, since a
// manifest copied into another snapshot's or client's folder is not that snapshot.
[[nodiscard]] std::expected<Manifest, std::string> parse_manifest(std::string_view text, std::string_view client_id,
                                                                  std::string_view snapshot_id);

}  // namespace clients::snapshots
