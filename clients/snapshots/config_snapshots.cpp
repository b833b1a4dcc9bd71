// Listing and restoring snapshots. A restore checks everything it can before the first
// change (the manifest's paths, every copy's checksum, the snapshot of the current state),
// so a refusal leaves the client's files exactly as they were.
#include "clients/snapshots/config_snapshots.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "clients/catalogue.hpp"
#include "clients/io/atomic_file.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/sqlite_db.hpp"
#include "clients/io/text.hpp"
#include "clients/processes/process_manager.hpp"
#include "clients/snapshots/change_scope.hpp"
#include "clients/snapshots/client_files.hpp"
#include "clients/snapshots/restore_steps.hpp"

namespace clients::snapshots {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRestoreOperation = "restore_config_snapshot";

std::expected<std::string_view, std::string> known_client(std::string_view client_id) {
    auto id = canonical_client_id(client_id);
    if (!id) return std::unexpected("不支持的客户端类型: " + std::string(client_id));
    return *id;
}

// Puts back what a failed restore had changed, from the snapshot taken just before, and
// says in what state that leaves the files.
std::string undo_partial_restore(std::string_view client_id, const std::string& undo_id,
                                 std::span<const fs::path> changed, std::optional<sqlite::Database>& database) {
    if (undo_id.empty()) return "未做任何修改。";
    auto undo = load_manifest(client_id, undo_id);
    auto put = undo ? put_back(client_id, *undo, changed, database) : std::unexpected(undo.error());
    if (put) return "恢复未完成，已恢复的文件均已改回恢复前的内容（恢复前的配置保存为快照 " + undo_id + "）。";
    return "恢复未完成，部分文件已恢复、部分仍是恢复前的内容，改回时出错 (" + put.error() + ")；可恢复快照 " +
           undo_id + " 找回恢复前的配置。";
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const ListedSnapshot& listed) {
    const Manifest& manifest = listed.manifest;
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["path"] = path_text(manifest.files[i].path);
        entry["existed"] = manifest.files[i].existed;
        entry["size"] = manifest.files[i].size;
        entry["first_copy"] = i < listed.first_copy.size() && listed.first_copy[i];
        files.push_back(std::move(entry));
    }
    out = nlohmann::ordered_json::object();
    out["id"] = manifest.id;
    out["created_at"] = manifest.created_at;
    out["operation"] = manifest.operation;
    out["restores_first_state"] = std::ranges::find(listed.first_copy, true) != listed.first_copy.end();
    out["files"] = std::move(files);
}

std::expected<std::vector<ListedSnapshot>, std::string> list_config_snapshots(std::string_view client_id) {
    auto id = known_client(client_id);
    if (!id) return std::unexpected(id.error());
    auto newest_first = list_snapshots(*id);
    if (!newest_first) return std::unexpected(newest_first.error());
    std::vector<Manifest> oldest_first(std::make_move_iterator(newest_first->rbegin()),
                                       std::make_move_iterator(newest_first->rend()));
    auto firsts = first_copies(oldest_first);
    std::vector<ListedSnapshot> listed;
    for (std::size_t i = oldest_first.size(); i-- > 0;) {
        listed.push_back({std::move(oldest_first[i]), std::move(firsts[i])});
    }
    return listed;
}

bool created_by_program(std::string_view client_id, const fs::path& path) {
    auto id = canonical_client_id(client_id);
    if (!id) return false;
    auto snapshots = list_snapshots(*id);
    if (!snapshots) return false;
    const fs::path wanted = path.lexically_normal();
    // Newest first: the earliest record of the file is the last one met.
    for (auto manifest = snapshots->rbegin(); manifest != snapshots->rend(); ++manifest) {
        for (const auto& file : manifest->files) {
            if (file.path.lexically_normal() == wanted) return !file.existed;
        }
    }
    return false;
}

std::expected<Steps, std::string> restore_config_snapshot(std::string_view client_id, std::string_view snapshot_id) {
    auto id = known_client(client_id);
    if (!id) return std::unexpected(id.error());
    auto manifest = load_manifest(*id, snapshot_id);
    if (!manifest) return std::unexpected(manifest.error());
    for (const auto& file : manifest->files) {
        if (!is_client_file(*id, file.path, file.kind) || (file.kind == FileKind::Database && !file.existed)) {
            return std::unexpected("配置快照 " + manifest->id + " 含有不属于该客户端的文件 " + path_text(file.path) +
                                   "，已拒绝恢复，未做任何修改");
        }
    }
    // Every copy is checked before anything changes, each read a piece at a time: the
    // copies are written back from disk, never held in memory.
    if (auto verified = verify_copies(*manifest); !verified) return std::unexpected(verified.error());
    auto folder = client_folder(*id);
    if (!folder) return std::unexpected(folder.error());
    const fs::path snapshot_folder = *folder / manifest->id;

    Steps steps;
    // The client rewrites its files while it runs, and would overwrite what comes back.
    if (process_manager::kill_client_process(*id)) steps.push_back("已停止客户端进程");

    // Pruning waits until the files are back: it could otherwise drop the very snapshot
    // being read.
    ChangeScope scope(*id, kRestoreOperation, Pruning::ByOperation);
    struct PruneAtEnd {
        const fs::path& folder;
        const ChangeScope& scope;
        ~PruneAtEnd() { prune(folder, scope.snapshot_id().value_or("")); }
    } prune_at_end{*folder, scope};
    std::vector<Planned> plan;
    std::vector<fs::path> changing;
    std::optional<sqlite::Database> database;
    for (std::size_t i = 0; i < manifest->files.size(); ++i) {
        const FileRecord& file = manifest->files[i];
        Action action = plan_for(file);
        if (action == Action::RestoreDatabase) {
            auto opened = sqlite::Database::open(file.path, sqlite::Database::OpenMode::ReadWrite, kDatabaseBusyWait);
            if (!opened) return std::unexpected("打开 " + path_text(file.path) + " 失败，未做任何修改: " + opened.error());
            if (opened->is_damaged()) {
                // Nothing can be read through SQLite: the file is kept as it is, byte for
                // byte, and the good copy comes back as a whole file.
                action = Action::WriteDatabaseFile;
                if (auto recorded = before_database_file_change(file.path); !recorded) {
                    return std::unexpected(recorded.error());
                }
            } else {
                database.emplace(std::move(*opened));
                if (auto recorded = before_database_change(file.path, *database); !recorded) {
                    return std::unexpected(recorded.error());
                }
            }
        } else if (action == Action::WriteDatabaseFile) {
            if (auto recorded = before_database_file_change(file.path); !recorded) {
                return std::unexpected(recorded.error());
            }
        }
        plan.push_back({&file, action});
        if (action == Action::Write || action == Action::Remove) changing.push_back(file.path);
    }
    // The state being replaced is recorded before the first change.
    if (auto recorded = before_change(changing); !recorded) return std::unexpected(recorded.error());

    const std::string undo_id = scope.snapshot_id().value_or("");
    if (!undo_id.empty()) steps.push_back("已将恢复前的配置保存为快照: " + undo_id);
    std::vector<fs::path> done_paths;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        auto done = apply(*id, plan[i], snapshot_folder, i, database);
        if (!done) {
            const std::string failure = "恢复 " + path_text(plan[i].file->path) + " 失败: " + done.error();
            // A file half way changed is put back too: each write replaces a file whole,
            // so putting it back is harmless when it did not change.
            done_paths.push_back(plan[i].file->path);
            return std::unexpected(undo_partial_restore(*id, undo_id, done_paths, database) + failure);
        }
        if (plan[i].action != Action::Keep) done_paths.push_back(plan[i].file->path);
        steps.push_back(std::move(*done));
    }
    return steps;
}

}  // namespace clients::snapshots
