// The two commands over a client's configuration snapshots: listing them, and putting a
// client's files back as one of them recorded (after stopping the client and taking a
// snapshot of the state it replaces, so a restore can itself be undone).
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "clients/snapshots/snapshot_store.hpp"

namespace clients::snapshots {

using Steps = std::vector<std::string>;

// A snapshot as the page lists it: for each file, whether this is the first copy we ever
// took of it (the file as the user had it before this program first changed it).
struct ListedSnapshot {
    Manifest manifest;
    std::vector<bool> first_copy;
};

// The form the page receives: {"id", "created_at", "operation", "restores_first_state",
// "files": [{"path", "existed", "size", "first_copy"}]}.
void to_json(nlohmann::ordered_json& out, const ListedSnapshot& listed);

// The client's snapshots, newest first. `client_id` as the other client commands take it.
[[nodiscard]] std::expected<std::vector<ListedSnapshot>, std::string> list_config_snapshots(
    std::string_view client_id);

// Stops the client, then writes each recorded file back atomically with its bytes and
// mode (a database through SQLite, so a client holding it open stays consistent) and
// removes the files that did not exist then. Refused, with nothing changed, when a copy
// fails its SHA-256 or the manifest names a file the client's operations never write.
// True when this program created `path`: the earliest of the client's snapshots that
// records the file says it did not exist before our write. A file that no snapshot
// records is taken as the user's own.
[[nodiscard]] bool created_by_program(std::string_view client_id, const std::filesystem::path& path);

[[nodiscard]] std::expected<Steps, std::string> restore_config_snapshot(std::string_view client_id,
                                                                       std::string_view snapshot_id);

}  // namespace clients::snapshots
