// Listing and restoring snapshots. A restore checks everything it can before the first
// change (the manifest's paths, every copy's checksum, the snapshot of the current state),
// so a refusal leaves the client's files exactly as they were.
#include "clients/snapshots/config_snapshots.hpp"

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

namespace clients::snapshots {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRestoreOperation = "restore_config_snapshot";
// As long as the session repair waits for a client's lock on its database.
constexpr auto kDatabaseBusyWait = std::chrono::milliseconds(5000);

enum class Action { Keep, Write, Remove, RestoreDatabase, CreateDatabase };

struct Planned {
    const FileRecord* file;
    const std::optional<std::string>* copy;
    Action action;
};

std::expected<std::string_view, std::string> known_client(std::string_view client_id) {
    auto id = canonical_client_id(client_id);
    if (!id) return std::unexpected("不支持的客户端类型: " + std::string(client_id));
    return *id;
}

// What a file is now: nullopt when nothing is there. A file we cannot read counts as
// different, so it is rewritten.
std::optional<std::pair<std::optional<std::string>, unsigned>> current_state(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    auto content = atomic_file::read_whole_file(path);
    return std::pair{content ? std::optional<std::string>(std::move(*content)) : std::nullopt,
                     static_cast<unsigned>(info.st_mode & 07777)};
}

Action plan_for(const FileRecord& file, const std::optional<std::string>& copy) {
    const bool there = path_exists(file.path);
    if (file.kind == FileKind::Database) return there ? Action::RestoreDatabase : Action::CreateDatabase;
    auto now = current_state(file.path);
    if (!file.existed) return now ? Action::Remove : Action::Keep;
    if (now && now->first && *now->first == *copy && now->second == file.mode) return Action::Keep;
    return Action::Write;
}

// Removes the folders a removed file leaves empty, up to its package folder.
void remove_empty_owned_folders(std::string_view client_id, const fs::path& file) {
    auto owned = owned_folder_of(client_id, file);
    if (!owned) return;
    for (fs::path folder = file.parent_path(); folder == *owned || folder.string().starts_with(owned->string() + "/");
         folder = folder.parent_path()) {
        std::error_code error;
        if (!fs::remove(folder, error)) return;  // not empty, or already gone
    }
}

std::expected<std::string, std::string> apply(std::string_view client_id, const Planned& step,
                                              const fs::path& snapshot_folder, std::size_t index,
                                              std::optional<sqlite::Database>& database) {
    const FileRecord& file = *step.file;
    const std::string shown = path_text(file.path);
    switch (step.action) {
        case Action::Keep:
            return "无变化: " + shown;
        case Action::Write:
        case Action::CreateDatabase: {
            std::error_code error;
            fs::create_directories(file.path.parent_path(), error);
            if (error) return std::unexpected(error.message());
            if (auto written = atomic_file::replace_file_with_mode(file.path, **step.copy, file.mode); !written) {
                return std::unexpected(written.error());
            }
            return "已恢复: " + shown;
        }
        case Action::Remove: {
            // A link the user had stays; what we created through it goes.
            auto target = atomic_file::resolve_final_target(file.path);
            if (!target) return std::unexpected(target.error());
            if (::unlink(target->c_str()) != 0 && errno != ENOENT) {
                return std::unexpected(errno_text(errno));
            }
            remove_empty_owned_folders(client_id, file.path);
            return "已移除快照之后新增的文件: " + shown;
        }
        case Action::RestoreDatabase: {
            if (auto restored = database->restore_from(stored_copy(snapshot_folder, index), kDatabaseBusyWait);
                !restored) {
                return std::unexpected(restored.error());
            }
            return "已恢复数据库: " + shown;
        }
    }
    return std::unexpected(std::string("unknown action"));
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const Manifest& manifest) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const auto& file : manifest.files) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["path"] = path_text(file.path);
        entry["existed"] = file.existed;
        entry["size"] = file.size;
        files.push_back(std::move(entry));
    }
    out = nlohmann::ordered_json::object();
    out["id"] = manifest.id;
    out["created_at"] = manifest.created_at;
    out["operation"] = manifest.operation;
    out["files"] = std::move(files);
}

std::expected<std::vector<Manifest>, std::string> list_config_snapshots(std::string_view client_id) {
    auto id = known_client(client_id);
    if (!id) return std::unexpected(id.error());
    return list_snapshots(*id);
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
    auto copies = read_verified_copies(*manifest);
    if (!copies) return std::unexpected(copies.error());
    auto folder = client_folder(*id);
    if (!folder) return std::unexpected(folder.error());
    const fs::path snapshot_folder = *folder / manifest->id;

    Steps steps;
    // The client rewrites its files while it runs, and would overwrite what comes back.
    if (process_manager::kill_client_process(*id)) steps.push_back("已停止客户端进程");

    ChangeScope scope(*id, kRestoreOperation);
    std::vector<Planned> plan;
    std::vector<fs::path> changing;
    std::optional<sqlite::Database> database;
    for (std::size_t i = 0; i < manifest->files.size(); ++i) {
        const FileRecord& file = manifest->files[i];
        const Action action = plan_for(file, (*copies)[i]);
        plan.push_back({&file, &(*copies)[i], action});
        if (action == Action::Write || action == Action::Remove || action == Action::CreateDatabase) {
            changing.push_back(file.path);
        } else if (action == Action::RestoreDatabase) {
            auto opened = sqlite::Database::open(file.path, sqlite::Database::OpenMode::ReadWrite, kDatabaseBusyWait);
            if (!opened) return std::unexpected("打开 " + path_text(file.path) + " 失败，未做任何修改: " + opened.error());
            database.emplace(std::move(*opened));
            if (auto recorded = before_database_change(file.path, *database); !recorded) {
                return std::unexpected(recorded.error());
            }
        }
    }
    // The state being replaced is recorded before the first change.
    if (auto recorded = before_change(changing); !recorded) return std::unexpected(recorded.error());

    const auto undo_note = [&scope] {
        auto undo = scope.snapshot_id();
        return undo ? "（恢复前的配置已保存为快照 " + *undo + "）" : std::string();
    };
    if (auto undo = scope.snapshot_id()) {
        steps.push_back("已将恢复前的配置保存为快照: " + *undo);
    }
    for (std::size_t i = 0; i < plan.size(); ++i) {
        auto done = apply(*id, plan[i], snapshot_folder, i, database);
        if (!done) {
            return std::unexpected("恢复 " + path_text(plan[i].file->path) + " 失败: " + done.error() + undo_note());
        }
        steps.push_back(std::move(*done));
    }
    return steps;
}

}  // namespace clients::snapshots
