// Snapshot folders and their copies.
#include "clients/snapshots/snapshot_store.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "clients/io/atomic_file.hpp"
#include "clients/io/environment.hpp"
#include "clients/io/errno_text.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/sha256.hpp"
#include "clients/io/unique_fd.hpp"
#include "clients/snapshots/manifest.hpp"
#include "clients/io/sqlite_db.hpp"
#include "clients/io/text.hpp"
#include "clients/settings.hpp"

namespace clients::snapshots {
namespace {

namespace fs = std::filesystem;

// Keeps snapshots as folders named by time, each holding a manifest and numbered copies.
// SnapshotWriter::create makes the folder, add_plain and add_database store a copy and then append
// its record, and commit flushes the copies before it replaces the manifest. Listing and loading
// accept a folder only once it has a manifest, so one whose first commit never happened is passed
// over until prune clears it away. A record's position in the manifest is the number of its copy,
// so records may be appended but never reordered.
constexpr std::string_view kManifestName = "manifest.json";
constexpr std::string_view kCopiesFolder = "files";
// A snapshot folder without a manifest this old belongs to a run that was killed.
constexpr auto kAbandonedAge = std::chrono::seconds(60);
// Copies are read and written through a buffer this size, whatever the file's size.
constexpr std::size_t kCopyBufferSize = 1 << 16;

// $XDG_DATA_HOME when it names an absolute folder (the XDG rule), else ~/.local/share.
std::expected<fs::path, std::string> data_home() {
    // A relative value is treated as if the variable were not set.
    if (auto configured = environment_path("XDG_DATA_HOME"); configured && configured->is_absolute()) {
        return *configured;
    }
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    return *home / ".local" / "share";
}

// Creates `folder` and its missing ancestors; the folders from `private_from` down are
// made readable by the user alone, since the copies hold API keys.
std::expected<void, std::string> make_private_folders(const fs::path& folder, const fs::path& private_from) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected(error.message());
    // Walks up from the leaf and also tightens folders that already existed. For create that means
    // the client's folder and the snapshots folder above it. The second stop condition ends the
    // walk at the root, whose parent is itself, should `private_from` not lie on the way.
    for (fs::path current = folder;; current = current.parent_path()) {
        if (::chmod(current.c_str(), 0700) != 0) return std::unexpected(errno_text(errno));
        if (current == private_from || current == current.parent_path()) break;
    }
    return {};
}

// Both texts come from one clock reading in UTC, so they name the same moment, and no change to or
// from summer time can upset the order of the ids.
struct Stamp {
    std::string id;          // 20261215T231725-123456: sorts as time does
    std::string created_at;  // 2026-12-15T23:17:25.123Z
};

Stamp stamp_now() {
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    const long fraction = static_cast<long>(micros % 1000000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char id[40];
    char date[40];
    std::strftime(id, sizeof id, "%Y%m%dT%H%M%S", &utc);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
    char id_fraction[16];
    char date_fraction[16];
    // Padded with zeros so that text order stays time order: a fraction of 42 microseconds gives
    // "-000042" here and ".000Z" in the date, while 123456 gives "-123456" and ".123Z".
    std::snprintf(id_fraction, sizeof id_fraction, "-%06ld", fraction);
    std::snprintf(date_fraction, sizeof date_fraction, ".%03ldZ", fraction / 1000);
    return {std::string(id) + id_fraction, std::string(date) + date_fraction};
}

// Copies what `source` holds from its start into the new file `path`, a fixed-size piece
// at a time, and answers the size and digest of what was copied.
std::expected<StreamDigest, std::string> copy_into_new_file(int source, const fs::path& path, unsigned mode) {
    // O_EXCL makes an existing file an error, so no earlier copy is overwritten. The mode is 0600
    // until the contents are complete.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid()) return std::unexpected(errno_text(errno));
    std::vector<char> buffer(kCopyBufferSize);
    Sha256 digest;
    StreamDigest copied;
    for (off_t offset = 0;;) {
        // Reading at an explicit offset starts at byte 0 wherever the descriptor stands, and
        // leaves its position unmoved for the caller who owns it.
        ssize_t n = ::pread(source, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_text(errno));
        }
        if (n == 0) break;
        offset += n;
        std::string_view piece(buffer.data(), static_cast<size_t>(n));
        // Size and digest are taken from the bytes actually read, so the record fits the copy even
        // if the source changes meanwhile.
        digest.update(piece);
        copied.size += piece.size();
        // A write may take only part of the piece; the rest is offered again until none is left.
        while (!piece.empty()) {
            ssize_t written = ::write(fd.get(), piece.data(), piece.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(errno_text(errno));
            }
            piece.remove_prefix(static_cast<size_t>(written));
        }
    }
    // The copy keeps the file's mode; it stays readable by us so it can be checked and put back.
    if (::fchmod(fd.get(), static_cast<mode_t>((mode & 0777) | S_IRUSR)) != 0) return std::unexpected(errno_text(errno));
    // Closed by hand because some file systems report a failed write only at close, and a
    // destructor could not pass that on.
    if (int error = fd.close(); error != 0) return std::unexpected(errno_text(error));
    copied.sha256 = digest.finish_hex();
    return copied;
}

// The size and digest of the file at `path`, read a piece at a time.
std::expected<StreamDigest, std::string> digest_of_file(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(errno_text(errno));
    return sha256_of_descriptor(fd.get());
}

bool is_valid_utf8(std::string_view text) { return utf8_lossy(text) == text; }

bool has_manifest(const fs::path& folder) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link under the manifest's name does not count.
    return ::lstat((folder / kManifestName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Snapshot folders of a client, oldest first.
std::vector<std::string> snapshot_ids(const fs::path& client_folder) {
    std::vector<std::string> ids;
    std::error_code error;
    // A folder that cannot be opened, such as that of a client without snapshots, gives an empty
    // list rather than an error.
    for (fs::directory_iterator it(client_folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::error_code kind_error;
        const std::string name = it->path().filename().string();
        if (is_snapshot_id(name) && it->is_directory(kind_error) && !it->is_symlink(kind_error)) ids.push_back(name);
    }
    // Directory order is unspecified, and prune and list_snapshots both rely on oldest first.
    // Sorting by name does it because ids begin with the time.
    std::ranges::sort(ids);
    return ids;
}

}  // namespace

std::expected<fs::path, std::string> client_folder(std::string_view client_id) {
    auto base = data_home();
    if (!base) return std::unexpected(base.error());
    return *base / settings::kCacheFolderName / "snapshots" / std::string(client_id);
}

// Numbers instead of file names keep two files of the same name from different folders apart:
// index 3 is files/3.
fs::path stored_copy(const fs::path& snapshot_folder, std::size_t index) {
    return snapshot_folder / kCopiesFolder / std::to_string(index);
}

bool is_snapshot_id(std::string_view id) {
    // Ids made by create fit easily: 22 characters, or 26 with the longest suffix, "-100".
    if (id.empty() || id.size() > 64 || id.front() == '-') return false;
    return std::ranges::all_of(id, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::expected<SnapshotWriter, std::string> SnapshotWriter::create(std::string_view client_id,
                                                                  std::string_view operation, Pruning pruning) {
    auto folder_of_client = client_folder(client_id);
    if (!folder_of_client) return std::unexpected(folder_of_client.error());
    if (auto made = make_private_folders(*folder_of_client, folder_of_client->parent_path()); !made) {
        return std::unexpected(made.error());
    }
    const Stamp stamp = stamp_now();
    std::string id = stamp.id;
    fs::path folder = *folder_of_client / id;
    // Two snapshots within one microsecond (a restore right after a change) get a suffix.
    for (int attempt = 1; ::mkdir(folder.c_str(), 0700) != 0; ++attempt) {
        // mkdir both tests and claims the name, so two runs cannot end up with the same folder.
        // Suffixes "-1" to "-100" are tried; any error other than EEXIST ends the search at once.
        if (errno != EEXIST || attempt > 100) return std::unexpected(errno_text(errno));
        // Built from the stamp rather than the last try, so suffixes do not pile up.
        id = stamp.id + "-" + std::to_string(attempt);
        folder = *folder_of_client / id;
    }
    if (::mkdir((folder / kCopiesFolder).c_str(), 0700) != 0) return std::unexpected(errno_text(errno));
    Manifest manifest{id, std::string(client_id), stamp.created_at, std::string(operation), {}};
    return SnapshotWriter(*folder_of_client, std::move(folder), std::move(manifest), pruning);
}

bool SnapshotWriter::holds(const fs::path& path) const {
    // Paths are compared as written, without normalizing: /a/./b is not found when /a/b is
    // recorded.
    return std::ranges::any_of(manifest_.files, [&](const FileRecord& file) { return file.path == path; });
}

std::expected<void, std::string> SnapshotWriter::add_plain(const fs::path& path, std::optional<int> current,
                                                           unsigned mode, FileKind kind) {
    // Checked before anything is copied: JSON text is UTF-8, so a path with other bytes could not
    // be read back from the manifest as the same path.
    if (!is_valid_utf8(path.string())) return std::unexpected("路径不是有效的 UTF-8: " + path_text(path));
    // An absent file keeps size 0, no digest and mode 0. It still takes a number, so the copies
    // can have gaps: if the second file is absent, there is no files/1.
    FileRecord record{path, current.has_value(), 0, {}, 0, kind};
    if (current) {
        auto copied = copy_into_new_file(*current, stored_copy(folder_, manifest_.files.size()), mode);
        if (!copied) return std::unexpected(copied.error());
        record.size = copied->size;
        record.sha256 = std::move(copied->sha256);
        // The record keeps the set-id and sticky bits that the copy itself drops, so a restore can
        // give them back.
        record.mode = mode & 07777;
    }
    // Appended only after the copy succeeded, so no record promises a copy that was not finished.
    manifest_.files.push_back(std::move(record));
    return {};
}

std::expected<void, std::string> SnapshotWriter::add_database(const fs::path& path, sqlite::Database& open_db) {
    if (!is_valid_utf8(path.string())) return std::unexpected("路径不是有效的 UTF-8: " + path_text(path));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::unexpected(errno_text(errno));
    const fs::path copy = stored_copy(folder_, manifest_.files.size());
    // The backup goes through the connection, so it includes committed changes still in the
    // write-ahead log, which a plain copy of the main file would miss.
    if (auto backed_up = open_db.backup_to(copy); !backed_up) return std::unexpected(backed_up.error());
    {
        // The copy comes out in the source's journal mode; in write-ahead-log mode merely
        // opening it would add files beside it, so it is stored as a self-contained file.
        auto stored = sqlite::Database::open(copy, sqlite::Database::OpenMode::ReadWrite, std::chrono::milliseconds(0));
        if (!stored) return std::unexpected(stored.error());
        if (auto plain = stored->execute("PRAGMA journal_mode=DELETE"); !plain) return std::unexpected(plain.error());
    }
    // Hashed only after the journal mode is changed, since that can rewrite the file; an earlier
    // digest would fail in verify_copies.
    auto digest = digest_of_file(copy);
    if (!digest) return std::unexpected(digest.error());
    // The owner's read bit is added to the copy alone: a source of mode 0200 gives a copy of 0600,
    // while the record keeps 0200.
    if (::chmod(copy.c_str(), static_cast<mode_t>((info.st_mode & 0777) | S_IRUSR)) != 0) {
        return std::unexpected(errno_text(errno));
    }
    // Always recorded as existing, because a missing database has already failed at the stat
    // above.
    manifest_.files.push_back({path, true, digest->size, std::move(digest->sha256),
                               static_cast<unsigned>(info.st_mode & 07777), FileKind::Database});
    return {};
}

namespace {

// Flushes the copies added since the last commit: one by one for the few files of an
// injection (a whole-file-system flush would wait for every other program's writes too),
// with one flush of the file system for the thousands of a session repair.
void flush_copies(const fs::path& folder, std::size_t from, std::size_t to) {
    constexpr std::size_t kFlushOneByOneUpTo = 32;
    auto flush = [](const fs::path& path, int flags) {
        if (UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC)); fd.valid()) (void)::fsync(fd.get());
    };
    // Exactly 32 copies are still flushed one by one; 33 go through the single flush.
    if (to - from > kFlushOneByOneUpTo) {
        // Any descriptor on the file system will do for syncfs. It covers the copies and their
        // folder entries, so nothing below is needed afterwards.
        if (UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd.valid()) {
            (void)::syncfs(fd.get());
        }
        return;
    }
    for (std::size_t i = from; i < to; ++i) {
        // Files recorded as absent have no copy to flush.
        if (fs::exists(stored_copy(folder, i))) flush(stored_copy(folder, i), O_RDONLY);
    }
    // Flushing a file does not guarantee that its name in the folder is on disk, so the folder is
    // flushed too, after the copies.
    flush(folder / kCopiesFolder, O_RDONLY | O_DIRECTORY);
}

}  // namespace

std::expected<void, std::string> SnapshotWriter::commit() {
    // The copies reach the disk before the manifest that promises them.
    flush_copies(folder_, flushed_, manifest_.files.size());
    // The next commit starts from here: after a commit with 3 files, one with 5 flushes only
    // numbers 3 and 4.
    flushed_ = manifest_.files.size();
    const std::string text = manifest_text(manifest_);
    if (auto written = atomic_file::replace_file(folder_ / kManifestName, text, atomic_file::NewFileAccess::OwnerOnly);
        !written) {
        return std::unexpected(written.error());
    }
    // Reached only with the manifest in place, so a failed first commit drops no older snapshots,
    // and the next successful one still prunes.
    if (!committed_once_) {
        committed_once_ = true;
        if (pruning_ == Pruning::OnFirstCommit) prune(client_folder_, manifest_.id);
    }
    return {};
}

std::expected<std::vector<Manifest>, std::string> list_snapshots(std::string_view client_id) {
    auto folder = client_folder(client_id);
    if (!folder) return std::unexpected(folder.error());
    std::vector<Manifest> manifests;
    auto ids = snapshot_ids(*folder);
    // snapshot_ids gives oldest first, so it is walked backwards.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (auto manifest = load_manifest(client_id, *it)) manifests.push_back(std::move(*manifest));
    }
    return manifests;
}

std::expected<Manifest, std::string> load_manifest(std::string_view client_id, std::string_view snapshot_id) {
    // Checked before the id becomes part of a path; a malformed id such as "../x" is answered like
    // an unknown one.
    if (!is_snapshot_id(snapshot_id)) return std::unexpected("未找到配置快照: " + std::string(snapshot_id));
    auto folder = client_folder(client_id);
    if (!folder) return std::unexpected(folder.error());
    const fs::path manifest_path = *folder / std::string(snapshot_id) / kManifestName;
    // Tells a snapshot that is not there from one whose manifest exists but cannot be read or
    // parsed; those get messages of their own below.
    if (!has_manifest(manifest_path.parent_path())) {
        return std::unexpected("未找到配置快照: " + std::string(snapshot_id));
    }
    auto text = atomic_file::read_whole_file(manifest_path);
    if (!text) return std::unexpected("读取配置快照 " + std::string(snapshot_id) + " 的清单失败: " + text.error());
    auto manifest = parse_manifest(*text, client_id, snapshot_id);
    if (!manifest) {
        return std::unexpected("配置快照 " + std::string(snapshot_id) + " 的清单已损坏 (" + manifest.error() +
                               ")，未做任何修改");
    }
    return manifest;
}

std::expected<void, std::string> verify_copies(const Manifest& manifest) {
    auto folder = client_folder(manifest.client_id);
    if (!folder) return std::unexpected(folder.error());
    const fs::path snapshot_folder = *folder / manifest.id;
    for (std::size_t i = 0; i < manifest.files.size(); ++i) {
        const FileRecord& file = manifest.files[i];
        if (!file.existed) continue;
        auto digest = digest_of_file(stored_copy(snapshot_folder, i));
        // A copy that is missing or cannot be read counts as damaged, just like one with other
        // contents.
        if (!digest || digest->size != file.size || digest->sha256 != file.sha256) {
            return std::unexpected("配置快照 " + manifest.id + " 已损坏: " + path_text(file.path) +
                                   " 的副本未通过 SHA-256 校验，未做任何修改");
        }
    }
    return {};
}

std::vector<std::vector<bool>> first_copies(const std::vector<Manifest>& oldest_first) {
    std::set<fs::path> recorded;
    std::vector<std::vector<bool>> firsts;
    for (const auto& manifest : oldest_first) {
        auto& flags = firsts.emplace_back();
        // insert answers true only for a path not seen before, hence the need for oldest first.
        // Manifests {x} and {x, y} give {true} and {false, true}. Normalizing makes a/./b and a/b
        // one file; links are not resolved. Records of absent files count as well.
        for (const auto& file : manifest.files) flags.push_back(recorded.insert(file.path.lexically_normal()).second);
    }
    return firsts;
}

void prune(const fs::path& client_folder, std::string_view current) {
    const auto ids = snapshot_ids(client_folder);
    std::vector<std::string> complete;
    for (const auto& id : ids) {
        const fs::path folder = client_folder / id;
        if (has_manifest(folder)) {
            complete.push_back(id);
            continue;
        }
        std::error_code error;
        const auto changed = fs::last_write_time(folder, error);
        // A folder without a manifest may belong to a run still filling it, so a recent one stays,
        // as does one whose time cannot be read.
        if (id != current && !error && fs::file_time_type::clock::now() - changed > kAbandonedAge) {
            fs::remove_all(folder, error);
        }
    }
    // A file's earliest record is what the user had before we first wrote it: the
    // snapshot holding it stays, however old, and so does the oldest.
    const std::string client_id = client_folder.filename().string();
    std::vector<Manifest> manifests;
    for (const auto& id : complete) {
        // load_manifest finds the folder again from the client's id, so `client_folder` must be
        // the path that client_folder() gives for that client.
        auto manifest = load_manifest(client_id, id);
        // An unreadable manifest is replaced by one without files, so that manifests, firsts and
        // complete keep the same indexes. Having no first copies, it gets no protection on that
        // ground.
        manifests.push_back(manifest ? std::move(*manifest) : Manifest{id, client_id, {}, {}, {}});
    }
    const auto firsts = first_copies(manifests);
    // With 23 complete snapshots this is 3: number 0 stays as the oldest, 3 to 22 are the 20
    // newest, and only 1 and 2 are examined. The comparison keeps the unsigned subtraction from
    // wrapping when there are fewer than 20.
    const std::size_t newest_from = complete.size() > kNewestKept ? complete.size() - kNewestKept : 0;
    for (std::size_t i = 1; i < newest_from; ++i) {
        if (complete[i] == current || std::ranges::find(firsts[i], true) != firsts[i].end()) continue;
        std::error_code error;
        // A failed removal is not reported and does not stop the others.
        fs::remove_all(client_folder / complete[i], error);
    }
}

}  // namespace clients::snapshots
