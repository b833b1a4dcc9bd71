// Putting a client's files back as a snapshot recorded them, one step per file: what each
// file needs (nothing, a write, a removal, a database restore) and doing it, and putting
// back the files a failed restore had already changed.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clients/io/sqlite_db.hpp"
#include "clients/snapshots/manifest.hpp"

namespace clients::snapshots {

// As long as the session repair waits for a client's lock on its database.
inline constexpr auto kDatabaseBusyWait = std::chrono::milliseconds(5000);

enum class Action {
    Keep,               // already as recorded
    Write,              // rewritten with the recorded bytes and mode
    Remove,             // did not exist then
    RestoreDatabase,    // through SQLite, into the database as it is
    WriteDatabaseFile,  // as a whole file, stale logs beside it removed
};

struct Planned {
    const FileRecord* file;
    Action action;
};

// What `file` needs to be as recorded (its stored copy already verified against the
// record). A database that is there is planned for RestoreDatabase; the caller switches
// to WriteDatabaseFile when SQLite cannot read it.
[[nodiscard]] Action plan_for(const FileRecord& file);

// Carries out one step, copying a file back a piece at a time; `index` is the file's place in the snapshot at `snapshot_folder`,
// `database` the connection a RestoreDatabase goes through. Answers the step's line.
[[nodiscard]] std::expected<std::string, std::string> apply(std::string_view client_id, const Planned& step,
                                                            const std::filesystem::path& snapshot_folder,
                                                            std::size_t index,
                                                            std::optional<sqlite::Database>& database);

// Puts each of `changed` back as the snapshot `undo` recorded it (taken just before they
// changed). The error names the first file that could not be put back.
[[nodiscard]] std::expected<void, std::string> put_back(std::string_view client_id, const Manifest& undo,
                                                        std::span<const std::filesystem::path> changed,
                                                        std::optional<sqlite::Database>& database);

}  // namespace clients::snapshots
