// A small RAII wrapper over SQLite's C API: connections, prepared statements with bound
// parameters, and the online backup. SQL text must be a compile-time constant (see `Sql`),
// so values from outside can only ever reach a statement as bound parameters.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace clients::sqlite {

// Statement text, accepted only as a literal: the consteval constructor refuses any
// string built at run time.
class Sql {
public:
    consteval Sql(const char* text) : text_(text) {}  // NOLINT: implicit on purpose
    [[nodiscard]] const char* c_str() const { return text_; }

private:
    const char* text_;
};

class Statement {
public:
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) noexcept = default;

    // Parameters count from 1, as in SQLite.
    [[nodiscard]] std::expected<void, std::string> bind(int index, std::string_view text);
    [[nodiscard]] std::expected<void, std::string> bind(int index, std::int64_t value);
    [[nodiscard]] std::expected<void, std::string> bind_null(int index);

    // True when a row is ready to read, false when the statement has finished.
    [[nodiscard]] std::expected<bool, std::string> step();

    // Columns count from 0. A NULL text column reads as nullopt.
    [[nodiscard]] std::optional<std::string> column_text(int column) const;
    [[nodiscard]] std::int64_t column_int64(int column) const;

private:
    friend class Database;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    [[nodiscard]] std::expected<void, std::string> check_bind(int code);

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

class Database {
public:
    enum class OpenMode { ReadOnly, ReadWrite, ReadWriteCreate };

    // Opens an existing database (ReadOnly, ReadWrite) or creates it when missing
    // (ReadWriteCreate). A busy database is retried for up to `busy_timeout`.
    [[nodiscard]] static std::expected<Database, std::string> open(const std::filesystem::path& path, OpenMode mode,
                                                                   std::chrono::milliseconds busy_timeout);

    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;

    [[nodiscard]] std::expected<Statement, std::string> prepare(Sql sql);

    // Runs one or more statements that take no parameters.
    [[nodiscard]] std::expected<void, std::string> execute(Sql sql);

    // True when SQLite cannot read the file as a database at all (it is not one, or its
    // image is malformed); a file that is merely locked or busy is not damaged.
    [[nodiscard]] bool is_damaged();

    // Rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
    [[nodiscard]] std::int64_t changes() const;

    // Copies the whole database, as one consistent snapshot, into a fresh file at
    // `destination`, replacing it atomically. The online backup reads committed pages
    // through this connection, so a write-ahead log still held open by another process
    // is included, which a plain file copy would miss.
    [[nodiscard]] std::expected<void, std::string> backup_to(const std::filesystem::path& destination);

    // The reverse: replaces this database's whole content with that of the database file
    // `source`, in one transaction of this connection. Other connections (a client holding
    // the file open, in write-ahead-log mode too) see the old or the new content, never a
    // mix, and their log is not left pointing at pages that changed under it. A lock held
    // elsewhere is waited for up to `busy_timeout`.
    [[nodiscard]] std::expected<void, std::string> restore_from(const std::filesystem::path& source,
                                                                std::chrono::milliseconds busy_timeout);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    explicit Database(sqlite3* db) : db_(db) {}

    std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace clients::sqlite
