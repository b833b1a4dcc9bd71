// SQLite connections, statements and backups as owned values; every failure comes back
// as SQLite's own description of it.
#include "clients/io/sqlite_db.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <system_error>
#include <unistd.h>

#include "clients/io/errno_text.hpp"

namespace clients::sqlite {
namespace {

std::string describe(sqlite3* db, int code) {
    if (db != nullptr && sqlite3_errcode(db) == code) return sqlite3_errmsg(db);
    return sqlite3_errstr(code);
}

int clamp_to_int(std::int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < 0) return 0;
    return static_cast<int>(value);
}

// Removes the file on scope exit unless released; used for the backup's temporary copy.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

}  // namespace

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

void Database::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

std::expected<void, std::string> Statement::check_bind(int code) {
    if (code == SQLITE_OK) return {};
    return std::unexpected(describe(db_, code));
}

std::expected<void, std::string> Statement::bind(int index, std::string_view text) {
    return check_bind(
        sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

std::expected<void, std::string> Statement::bind(int index, std::int64_t value) {
    return check_bind(sqlite3_bind_int64(statement_.get(), index, value));
}

std::expected<void, std::string> Statement::bind_null(int index) {
    return check_bind(sqlite3_bind_null(statement_.get(), index));
}

std::expected<bool, std::string> Statement::step() {
    int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    return std::unexpected(describe(db_, code));
}

std::optional<std::string> Statement::column_text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_.get(), column);
    if (text == nullptr) return std::nullopt;
    int size = sqlite3_column_bytes(statement_.get(), column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(statement_.get(), column); }

std::expected<Database, std::string> Database::open(const std::filesystem::path& path, OpenMode mode,
                                                    std::chrono::milliseconds busy_timeout) {
    int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::ReadWriteCreate) flags |= SQLITE_OPEN_CREATE;
    sqlite3* raw = nullptr;
    int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);  // owns the handle even when opening failed
    if (code != SQLITE_OK) return std::unexpected(describe(raw, code));
    sqlite3_extended_result_codes(raw, 1);
    code = sqlite3_busy_timeout(raw, clamp_to_int(busy_timeout.count()));
    if (code != SQLITE_OK) return std::unexpected(describe(raw, code));
    return db;
}

std::expected<Statement, std::string> Database::prepare(Sql sql) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr);
    Statement statement(db_.get(), raw);
    if (code != SQLITE_OK) return std::unexpected(describe(db_.get(), code));
    if (raw == nullptr) return std::unexpected(std::string("empty statement"));
    return statement;
}

std::expected<void, std::string> Database::execute(Sql sql) {
    int code = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return std::unexpected(describe(db_.get(), code));
    return {};
}

bool Database::is_damaged() {
    const int code = sqlite3_exec(db_.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) & 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

std::int64_t Database::changes() const { return sqlite3_changes64(db_.get()); }

std::expected<void, std::string> Database::backup_to(const std::filesystem::path& destination) {
    // The copy is made beside the destination and renamed over it only when complete,
    // so an earlier backup is never left half overwritten.
    std::string pattern = destination.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::unexpected(errno_text(errno));
    ::close(fd);
    const std::filesystem::path temporary_path = pattern;
    TemporaryFile cleanup(temporary_path);

    auto copy = open(temporary_path, OpenMode::ReadWrite, std::chrono::milliseconds(0));
    if (!copy) return std::unexpected(copy.error());
    sqlite3_backup* backup = sqlite3_backup_init(copy->db_.get(), "main", db_.get(), "main");
    if (backup == nullptr) return std::unexpected(std::string(sqlite3_errmsg(copy->db_.get())));
    int step_code = sqlite3_backup_step(backup, -1);
    int finish_code = sqlite3_backup_finish(backup);
    if (step_code != SQLITE_DONE) return std::unexpected(describe(db_.get(), step_code));
    if (finish_code != SQLITE_OK) return std::unexpected(describe(copy->db_.get(), finish_code));
    copy->db_.reset();  // close before renaming, so nothing is left to flush

    std::error_code error;
    std::filesystem::rename(temporary_path, destination, error);
    if (error) return std::unexpected(error.message());
    cleanup.release();
    return {};
}

std::expected<void, std::string> Database::restore_from(const std::filesystem::path& source,
                                                       std::chrono::milliseconds busy_timeout) {
    auto from = open(source, OpenMode::ReadOnly, std::chrono::milliseconds(0));
    if (!from) return std::unexpected(from.error());
    sqlite3_backup* backup = sqlite3_backup_init(db_.get(), "main", from->db_.get(), "main");
    if (backup == nullptr) return std::unexpected(std::string(sqlite3_errmsg(db_.get())));
    // A busy or locked destination leaves the backup resumable: try again until the wait
    // is used up. Every other answer ends it.
    const auto deadline = std::chrono::steady_clock::now() + busy_timeout;
    int step_code = SQLITE_OK;
    for (;;) {
        step_code = sqlite3_backup_step(backup, -1);
        if (step_code != SQLITE_BUSY && step_code != SQLITE_LOCKED) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        sqlite3_sleep(50);
    }
    int finish_code = sqlite3_backup_finish(backup);
    if (step_code != SQLITE_DONE) return std::unexpected(describe(db_.get(), step_code));
    if (finish_code != SQLITE_OK) return std::unexpected(describe(db_.get(), finish_code));
    return {};
}

}  // namespace clients::sqlite
