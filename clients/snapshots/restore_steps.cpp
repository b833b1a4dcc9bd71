// The steps of a restore and the undoing of a partial one.
#include "clients/snapshots/restore_steps.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "clients/io/atomic_file.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/io/sha256.hpp"
#include "clients/io/text.hpp"
#include "clients/io/unique_fd.hpp"
#include "clients/snapshots/client_files.hpp"
#include "clients/snapshots/snapshot_store.hpp"

namespace clients::snapshots {
namespace {

namespace fs = std::filesystem;

// Turns a recorded file state into one action and carries it out. plan_for compares the disk with
// a FileRecord and changes nothing; apply makes the change and answers the line to show; put_back
// runs both for the files a failed restore had touched. The index given to apply must be the
// file's position in the manifest, because stored copies are named by that number. One database
// connection is shared between steps through the optional reference, which a RestoreDatabase step
// fills when it is empty.
bool is_database(FileKind kind) { return kind == FileKind::Database || kind == FileKind::DatabaseBytes; }

// True when the file holds the recorded bytes (by size and SHA-256, read a piece at a
// time) with the recorded mode. A file we cannot read counts as different, so it is rewritten.
bool matches_record(const FileRecord& file) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then turns such a file away before anything is read.
    UniqueFd fd(::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // The cheap checks come first: a file now at 0644 but recorded as 0600 is reported as
    // different without hashing a byte.
    if ((info.st_mode & 07777) != file.mode || static_cast<std::uint64_t>(info.st_size) != file.size) return false;
    auto digest = sha256_of_descriptor(fd.get());
    // The size is compared again because the file may have grown or shrunk between fstat and the
    // read.
    return digest && digest->size == file.size && digest->sha256 == file.sha256;
}

// The logs SQLite keeps beside a database in write-ahead-log mode; left beside a database
// file that is replaced as a whole, they would be replayed into it.
std::expected<void, std::string> remove_database_logs(const fs::path& database) {
    for (std::string_view ending : {"-wal", "-shm"}) {
        const fs::path log = database.string() + std::string(ending);
        // A missing log counts as removed, so a database without logs passes.
        if (::unlink(log.c_str()) != 0 && errno != ENOENT) return std::unexpected(errno_text(errno));
    }
    return {};
}

// Removes the folders a removed file leaves empty, up to its package folder.
void remove_empty_owned_folders(std::string_view client_id, const fs::path& file) {
    auto owned = owned_folder_of(client_id, file);
    if (!owned) return;
    // The added "/" keeps a sibling with the same prefix out. With the package folder /a/pkg and
    // the file /a/pkg/x/f, it tries /a/pkg/x, then /a/pkg, and stops at /a; /a/pkg2 would not
    // match.
    for (fs::path folder = file.parent_path(); folder == *owned || folder.string().starts_with(owned->string() + "/");
         folder = folder.parent_path()) {
        std::error_code error;
        if (!fs::remove(folder, error)) return;  // not empty, or already gone
    }
}

}  // namespace

Action plan_for(const FileRecord& file) {
    const bool there = path_exists(file.path);
    // Goes by presence alone: the contents are not compared with the record, so even an unchanged
    // database is restored.
    if (file.kind == FileKind::Database) return there ? Action::RestoreDatabase : Action::WriteDatabaseFile;
    if (file.kind == FileKind::DatabaseBytes) {
        // Written without comparing digests: a matching main file settles nothing while logs
        // beside it may hold newer content.
        if (file.existed) return Action::WriteDatabaseFile;
        return there ? Action::Remove : Action::Keep;
    }
    if (!file.existed) return there ? Action::Remove : Action::Keep;
    return there && matches_record(file) ? Action::Keep : Action::Write;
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
        case Action::WriteDatabaseFile: {
            std::error_code error;
            // The error is tested, not the returned bool, which is also false when the folders
            // already exist.
            fs::create_directories(file.path.parent_path(), error);
            if (error) return std::unexpected(error.message());
            if (auto written = atomic_file::copy_file_with_mode(stored_copy(snapshot_folder, index), file.path, file.mode);
                !written) {
                return std::unexpected(written.error());
            }
            if (step.action == Action::Write) return "已恢复: " + shown;
            if (auto removed = remove_database_logs(file.path); !removed) return std::unexpected(removed.error());
            return "已恢复数据库文件: " + shown;
        }
        case Action::Remove: {
            // A link the user had stays; what we created through it goes.
            auto target = atomic_file::resolve_final_target(file.path);
            if (!target) return std::unexpected(target.error());
            // A file that vanished after planning is as good as removed.
            if (::unlink(target->c_str()) != 0 && errno != ENOENT) {
                return std::unexpected(errno_text(errno));
            }
            remove_empty_owned_folders(client_id, file.path);
            if (is_database(file.kind)) {
                if (auto removed = remove_database_logs(file.path); !removed) return std::unexpected(removed.error());
            }
            return "已移除快照之后新增的文件: " + shown;
        }
        case Action::RestoreDatabase: {
            // A connection already in `database` is used as it is, without comparing its path with
            // this file's; one opened here stays open for the caller.
            if (!database) {
                auto opened = sqlite::Database::open(file.path, sqlite::Database::OpenMode::ReadWrite, kDatabaseBusyWait);
                if (!opened) return std::unexpected(opened.error());
                database.emplace(std::move(*opened));
            }
            if (auto restored = database->restore_from(stored_copy(snapshot_folder, index), kDatabaseBusyWait);
                !restored) {
                return std::unexpected(restored.error());
            }
            return "已恢复数据库: " + shown;
        }
    }
    return std::unexpected(std::string("unknown action"));
}

std::expected<void, std::string> put_back(std::string_view client_id, const Manifest& undo,
                                          std::span<const fs::path> changed,
                                          std::optional<sqlite::Database>& database) {
    // Every copy is checked before the first write, including those of files not in `changed`.
    if (auto verified = verify_copies(undo); !verified) return std::unexpected(verified.error());
    auto folder = client_folder(client_id);
    if (!folder) return std::unexpected(folder.error());
    for (std::size_t i = 0; i < undo.files.size(); ++i) {
        const FileRecord& file = undo.files[i];
        // The loop runs over the manifest rather than `changed` so that `i` stays the copy's
        // number: if only the third file changed, its copy is number 2.
        if (std::ranges::find(changed, file.path) == changed.end()) continue;
        // Planned from the disk as it is now, since the failed restore may have left the file
        // written, removed or untouched.
        const Planned step{&file, plan_for(file)};
        if (auto done = apply(client_id, step, *folder / undo.id, i, database); !done) {
            return std::unexpected(path_text(file.path) + ": " + done.error());
        }
    }
    return {};
}

}  // namespace clients::snapshots
