// What the writers of a client's files call before they change one: the file as it is
// goes into the snapshot of the running operation. The snapshot is made lazily, at the
// first real change, so an operation that changes nothing leaves none.
//
// The operation (an injection, a skill install, ...) opens a ChangeScope naming the
// client and itself; the helpers several calls below it then only say which path is about
// to change. Outside a scope the hooks do nothing. A scope belongs to its thread.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "clients/snapshots/snapshot_store.hpp"

namespace clients::sqlite {
class Database;
}

namespace clients::snapshots {

class ChangeScope {
public:
    // `client_id` is a catalogue id ("openclaw" is taken as "clawbot").
    ChangeScope(std::string_view client_id, std::string_view operation, Pruning pruning = Pruning::OnFirstCommit);
    ~ChangeScope();
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

    // The snapshot made so far; nullopt while nothing has changed.
    [[nodiscard]] std::optional<std::string> snapshot_id() const;

private:
    friend class ScopeAccess;
    std::string client_id_;
    std::string operation_;
    Pruning pruning_;
    std::optional<SnapshotWriter> writer_;
    ChangeScope* outer_;
};

// Before `path` is replaced by `new_content`: recorded unless it already holds exactly
// these bytes (then the write changes nothing).
[[nodiscard]] std::expected<void, std::string> before_write(const std::filesystem::path& path,
                                                            std::string_view new_content);

// Before each of `paths` is replaced or removed, whatever comes instead.
[[nodiscard]] std::expected<void, std::string> before_change(std::span<const std::filesystem::path> paths);
[[nodiscard]] std::expected<void, std::string> before_change(const std::filesystem::path& path);

// Before `folder` is removed with everything in it: each file below it is recorded.
[[nodiscard]] std::expected<void, std::string> before_remove_tree(const std::filesystem::path& folder);

// Before the database at `path` is changed through `db`: copied with the online backup
// through that very connection.
[[nodiscard]] std::expected<void, std::string> before_database_change(const std::filesystem::path& path,
                                                                      sqlite::Database& db);

// Before the database file at `path` is replaced as a whole (SQLite cannot read it, or it
// is missing): its bytes, as they are, are recorded.
[[nodiscard]] std::expected<void, std::string> before_database_file_change(const std::filesystem::path& path);

// The message of a write stopped because its snapshot could not be made.
[[nodiscard]] std::string snapshot_failure(std::string_view reason);

}  // namespace clients::snapshots
