// The SQLite wrapper on real database files: bound values, busy waits, and backups that
// include what another connection has committed to its write-ahead log.
#include <gtest/gtest.h>

#include "clients/io/sqlite_db.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::sqlite::Database;
using namespace std::chrono_literals;
using testing_support::TempDir;

// Throws instead of using an ASSERT macro because those need a function returning void; gtest
// turns the exception into a failure of the calling test. The 0ms timeout makes a lock conflict
// show at once rather than after a wait.
Database open_or_fail(const fs::path& path, Database::OpenMode mode = Database::OpenMode::ReadWriteCreate) {
    auto db = Database::open(path, mode, 0ms);
    if (!db) throw std::runtime_error("open failed: " + db.error());
    return std::move(*db);
}

// A failed ASSERT leaves only this function, so the calling test is marked failed but runs on; its
// later comparison of notes() then shows the missing row.
void insert_note(Database& db, std::string_view text) {
    auto insert = db.prepare("INSERT INTO notes (text) VALUES (?1)");
    ASSERT_TRUE(insert.has_value()) << insert.error();
    ASSERT_TRUE(insert->bind(1, text));
    ASSERT_TRUE(insert->step().has_value());
}

// A failed prepare comes back as a single entry in angle brackets, so a missing table never looks
// like an empty one and the reason is printed by the failing comparison.
std::vector<std::string> notes(Database& db) {
    std::vector<std::string> out;
    auto select = db.prepare("SELECT text FROM notes ORDER BY rowid");
    if (!select) return {"<" + select.error() + ">"};
    // The loop condition tests for an error; the value inside tells whether there is a row, and
    // false means the rows are used up.
    while (auto row = select->step()) {
        if (!*row) break;
        out.push_back(select->column_text(0).value_or("<null>"));
    }
    return out;
}

TEST(SqliteDb, BoundTextIsStoredVerbatimAndNeverRunAsSql) {
    TempDir dir;
    Database db = open_or_fail(dir.path() / "notes.sqlite");
    ASSERT_TRUE(db.execute("CREATE TABLE notes (text TEXT)"));
    const std::string hostile = "x'); DROP TABLE notes; --";
    // Pasted into the statement, this text would close the string and drop the table. The second
    // insert works only if the table survived.
    insert_note(db, hostile);
    insert_note(db, "second");
    EXPECT_EQ(notes(db), (std::vector<std::string>{hostile, "second"}));

    // One bind fills both uses of ?1. IS NOT also counts NULL as different, where <> would skip
    // it. Neither stored text is "same", so both rows change.
    auto update = db.prepare("UPDATE notes SET text = ?1 WHERE text IS NOT ?1");
    ASSERT_TRUE(update.has_value());
    ASSERT_TRUE(update->bind(1, std::string_view("same")));
    ASSERT_TRUE(update->step().has_value());
    EXPECT_EQ(db.changes(), 2);
}

TEST(SqliteDb, OpeningAMissingFileWithoutCreateFails) {
    TempDir dir;
    auto db = Database::open(dir.path() / "absent.sqlite", Database::OpenMode::ReadWrite, 0ms);
    EXPECT_FALSE(db.has_value());
    // A refused open must not leave an empty database file behind.
    EXPECT_FALSE(fs::exists(dir.path() / "absent.sqlite"));
}

TEST(SqliteDb, StatementErrorsComeBackAsText) {
    TempDir dir;
    Database db = open_or_fail(dir.path() / "db.sqlite");
    auto bad = db.prepare("SELECT * FROM no_such_table");
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().find("no_such_table"), std::string::npos) << bad.error();

    auto not_a_db_path = dir.path() / "text.sqlite";
    testing_support::write_file(not_a_db_path, "this is not a database, just some text padding it out to a page....");
    auto text_db = Database::open(not_a_db_path, Database::OpenMode::ReadWrite, 0ms);
    ASSERT_TRUE(text_db.has_value()) << "SQLite opens lazily";
    // The first statement that needs the schema makes SQLite read the file header, so the wrong
    // content shows here and not in open.
    EXPECT_FALSE(text_db->prepare("SELECT 1 FROM sqlite_master").has_value());
}

TEST(SqliteDb, BackupIncludesCommittedRowsStillInTheWriteAheadLog) {
    TempDir dir;
    const fs::path path = dir.path() / "state.sqlite";
    // The "other program": keeps the database open in WAL mode and never checkpoints, so
    // its committed rows live only in state.sqlite-wal.
    Database other = open_or_fail(path);
    // WAL mode comes before CREATE TABLE so that the table itself also lands in the log, not in
    // the main file.
    ASSERT_TRUE(other.execute("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE notes (text TEXT)"));
    insert_note(other, "in the log");

    // `other` has to stay open through the backup and the plain copy: closing the last connection
    // would checkpoint the log into the main file.
    Database ours = open_or_fail(path, Database::OpenMode::ReadWrite);
    // An older backup is replaced whole.
    testing_support::write_file(dir.path() / "state.sqlite.bak", "stale backup");
    ASSERT_TRUE(ours.backup_to(dir.path() / "state.sqlite.bak"));

    Database copy = open_or_fail(dir.path() / "state.sqlite.bak", Database::OpenMode::ReadWrite);
    EXPECT_EQ(notes(copy), (std::vector<std::string>{"in the log"}));

    // What a plain copy of the main file would have held instead.
    fs::copy_file(path, dir.path() / "plain-copy.sqlite");
    Database plain = open_or_fail(dir.path() / "plain-copy.sqlite", Database::OpenMode::ReadWrite);
    // Without its log the copy lacks the table, so notes() gives an error entry. The check accepts
    // anything but the logged row.
    EXPECT_NE(notes(plain), (std::vector<std::string>{"in the log"}));

    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

TEST(SqliteDb, WriterWaitsForALockUpToTheBusyTimeout) {
    TempDir dir;
    const fs::path path = dir.path() / "db.sqlite";
    Database holder = open_or_fail(path);
    ASSERT_TRUE(holder.execute("CREATE TABLE notes (text TEXT)"));
    // IMMEDIATE takes the write lock now; a plain BEGIN would put it off until the first write,
    // and the insert below would succeed.
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE"));

    auto impatient = Database::open(path, Database::OpenMode::ReadWrite, 0ms);
    ASSERT_TRUE(impatient.has_value());
    auto insert = impatient->prepare("INSERT INTO notes (text) VALUES ('x')");
    // Preparing only reads the schema, which the held write lock allows. The conflict appears in
    // step().
    ASSERT_TRUE(insert.has_value());
    auto refused = insert->step();
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("locked"), std::string::npos) << refused.error();
    ASSERT_TRUE(holder.execute("ROLLBACK"));
}

}  // namespace
