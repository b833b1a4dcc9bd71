// The scope stack of the current thread and the hooks that fill its snapshot.
#include "clients/snapshots/change_scope.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "clients/catalogue.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/io/text.hpp"
#include "clients/io/unique_fd.hpp"

namespace clients::snapshots {
namespace {

namespace fs = std::filesystem;

thread_local ChangeScope* current_scope = nullptr;

// The file as it is now, open for reading, and its mode; no descriptor when nothing is there.
struct Current {
    UniqueFd file;
    unsigned mode = 0;
};

std::expected<Current, std::string> open_current(const fs::path& path) {
    // Not blocking: a named pipe in the file's place must not hang the operation.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ENOTDIR) return Current{};
        return std::unexpected(path_text(path) + ": " + errno_text(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::unexpected(path_text(path) + ": " + errno_text(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected(path_text(path) + ": " + errno_text(EISDIR));
    return Current{std::move(fd), static_cast<unsigned>(info.st_mode & 07777)};
}

// True when the open file holds exactly `expected`, compared a piece at a time.
std::expected<bool, std::string> holds_exactly(const fs::path& path, int fd, std::string_view expected) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(path_text(path) + ": " + errno_text(errno));
        }
        if (n == 0) return expected.empty();
        const std::string_view piece(buffer.data(), static_cast<size_t>(n));
        if (!expected.starts_with(piece)) return false;
        expected.remove_prefix(piece.size());
    }
}

}  // namespace

// Reaches the scope's writer for the hooks below.
class ScopeAccess {
public:
    // The writer of the innermost scope, created at the first change; null outside a scope.
    static std::expected<SnapshotWriter*, std::string> writer() {
        ChangeScope* scope = current_scope;
        if (scope == nullptr) return nullptr;
        if (!scope->writer_) {
            auto created = SnapshotWriter::create(scope->client_id_, scope->operation_, scope->pruning_);
            if (!created) return std::unexpected(created.error());
            scope->writer_.emplace(std::move(*created));
        }
        return &*scope->writer_;
    }
    static bool active() { return current_scope != nullptr; }
};

namespace {

// Records every path not held yet, then commits once.
template <class Record>
std::expected<void, std::string> record_all(std::span<const fs::path> paths, Record&& record) {
    if (!ScopeAccess::active() || paths.empty()) return {};
    std::vector<fs::path> plain;
    for (const auto& path : paths) plain.push_back(path.lexically_normal());
    auto writer = ScopeAccess::writer();
    if (!writer) return std::unexpected(snapshot_failure(writer.error()));
    bool added = false;
    for (const auto& path : plain) {
        if ((*writer)->holds(path)) continue;  // the state before the operation is what counts
        auto recorded = record(**writer, path);
        if (!recorded) return std::unexpected(snapshot_failure(recorded.error()));
        added = added || *recorded;
    }
    if (!added) return {};
    if (auto committed = (*writer)->commit(); !committed) return std::unexpected(snapshot_failure(committed.error()));
    return {};
}

template <FileKind kind>
std::expected<bool, std::string> record_bytes(SnapshotWriter& writer, const fs::path& path) {
    auto current = open_current(path);
    if (!current) return std::unexpected(current.error());
    const std::optional<int> open_file =
        current->file.valid() ? std::optional<int>(current->file.get()) : std::nullopt;
    if (auto added = writer.add_plain(path, open_file, current->mode, kind); !added) {
        return std::unexpected(added.error());
    }
    return true;
}
constexpr auto record_plain = record_bytes<FileKind::Plain>;

}  // namespace

ChangeScope::ChangeScope(std::string_view client_id, std::string_view operation, Pruning pruning)
    : client_id_(canonical_client_id(client_id).value_or(client_id)),
      operation_(operation),
      pruning_(pruning),
      outer_(current_scope) {
    current_scope = this;
}

ChangeScope::~ChangeScope() { current_scope = outer_; }

std::optional<std::string> ChangeScope::snapshot_id() const {
    if (!writer_) return std::nullopt;
    return writer_->id();
}

std::string snapshot_failure(std::string_view reason) {
    return "保存配置快照失败，未做修改: " + std::string(reason);
}

std::expected<void, std::string> before_write(const fs::path& path, std::string_view new_content) {
    if (!ScopeAccess::active()) return {};
    auto current = open_current(path);
    if (!current) return std::unexpected(snapshot_failure(current.error()));
    if (current->file.valid()) {
        auto same = holds_exactly(path, current->file.get(), new_content);
        if (!same) return std::unexpected(snapshot_failure(same.error()));
        if (*same) return {};
    }
    const fs::path paths[] = {path};
    return record_all(paths, record_plain);
}

std::expected<void, std::string> before_change(std::span<const fs::path> paths) {
    return record_all(paths, record_plain);
}

std::expected<void, std::string> before_change(const fs::path& path) {
    const fs::path paths[] = {path};
    return before_change(paths);
}

std::expected<void, std::string> before_remove_tree(const fs::path& folder) {
    if (!ScopeAccess::active()) return {};
    std::vector<fs::path> files;
    std::error_code error;
    // Links inside are removed as links, so only what they are is below the folder.
    for (fs::recursive_directory_iterator it(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::error_code kind_error;
        if (it->is_regular_file(kind_error) && !it->is_symlink(kind_error)) files.push_back(it->path());
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(snapshot_failure(path_text(folder) + ": " + error.message()));
    }
    return before_change(files);
}

std::expected<void, std::string> before_database_file_change(const fs::path& path) {
    const fs::path paths[] = {path};
    return record_all(paths, record_bytes<FileKind::DatabaseBytes>);
}

std::expected<void, std::string> before_database_change(const fs::path& path, sqlite::Database& db) {
    const fs::path paths[] = {path};
    return record_all(paths, [&db](SnapshotWriter& writer, const fs::path& plain) -> std::expected<bool, std::string> {
        if (auto added = writer.add_database(plain, db); !added) return std::unexpected(added.error());
        return true;
    });
}

}  // namespace clients::snapshots
