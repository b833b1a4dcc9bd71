// Batch replacement: each file goes from old to new content in one step, keeps its
// permission bits and links, and a file changed after it was read is left alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>

#include "clients/io/atomic_batch.hpp"
#include "tests/support/forked_child.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::atomic_batch::BatchReplace;
using clients::atomic_batch::FileSnapshot;
using namespace testing_support;

// Stages files in a BatchReplace together with a FileSnapshot of the state in which they were
// read, commits, and then looks at content, mode bits and folder listings. Staging leaves the
// targets as they are until commit, which returns how many it replaced, so a skipped file shows in
// the count while the others go through. The snapshot has to be taken before a later change, or
// that change would go unnoticed. Listing whole folders also reveals temporary files left behind.
FileSnapshot snapshot(const fs::path& path) {
    FileSnapshot out;
    if (!FileSnapshot::take(path, out)) throw std::runtime_error("cannot stat " + path.string());
    return out;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and the tests compare complete lists.
    std::ranges::sort(names);
    return names;
}

TEST(AtomicBatch, ReplacesEveryStagedFileKeepingBitsAndLinks) {
    TempDir dir;
    write_file(dir.path() / "a.jsonl", "old a");
    write_file(dir.path() / "real" / "b.jsonl", "old b");
    ::chmod((dir.path() / "a.jsonl").c_str(), 0640);
    // The link and its target lie in different folders: the new content must reach real/b.jsonl
    // while the link stays a link.
    fs::create_symlink(dir.path() / "real" / "b.jsonl", dir.path() / "b.jsonl");

    BatchReplace batch;
    ASSERT_TRUE(batch.stage(dir.path() / "a.jsonl", "new a", snapshot(dir.path() / "a.jsonl")));
    ASSERT_TRUE(batch.stage(dir.path() / "b.jsonl", "new b", snapshot(dir.path() / "b.jsonl")));
    EXPECT_EQ(read_file(dir.path() / "a.jsonl"), "old a") << "nothing changes before commit";
    EXPECT_EQ(batch.commit(), 2u);

    EXPECT_EQ(read_file(dir.path() / "a.jsonl"), "new a");
    EXPECT_EQ(read_file(dir.path() / "real" / "b.jsonl"), "new b");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "b.jsonl"));
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "a.jsonl").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission and special bits. 0640 is neither 0600
    // nor 0644, so bits from a freshly made file would be noticed.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.jsonl", "b.jsonl", "real"}));
    // A leftover could lie beside the link or beside its target, so both folders are listed.
    EXPECT_EQ(names_in(dir.path() / "real"), (std::vector<std::string>{"b.jsonl"}));
}

TEST(AtomicBatch, FileChangedAfterItWasReadIsNotReplaced) {
    TempDir dir;
    const fs::path appended = dir.path() / "appended.jsonl";
    const fs::path quiet = dir.path() / "quiet.jsonl";
    write_file(appended, "line 1\n");
    write_file(quiet, "line 1\n");
    // Records the file at 7 bytes; by the time of commit it has grown to 14.
    FileSnapshot appended_as_read = snapshot(appended);

    BatchReplace batch;
    ASSERT_TRUE(batch.stage(appended, "rewritten\n", appended_as_read));
    ASSERT_TRUE(batch.stage(quiet, "rewritten\n", snapshot(quiet)));
    // Its owner appends a line meanwhile.
    write_file(appended, "line 1\nline 2\n");

    // One of two: the changed file is passed over without failing the batch.
    EXPECT_EQ(batch.commit(), 1u);
    EXPECT_EQ(read_file(appended), "line 1\nline 2\n");
    EXPECT_EQ(read_file(quiet), "rewritten\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"appended.jsonl", "quiet.jsonl"}));
}

TEST(AtomicBatch, UncommittedOrUnstageableFilesLeaveNothingBehind) {
    TempDir dir;
    write_file(dir.path() / "a.jsonl", "old");
    {
        // This scope ends without a commit, so destroying the batch has to clear away what was
        // staged before the folder is listed below.
        BatchReplace batch;
        ASSERT_TRUE(batch.stage(dir.path() / "a.jsonl", "new", snapshot(dir.path() / "a.jsonl")));
        FileSnapshot folder_snapshot;
        // A snapshot of a folder can be taken, so the refusal that follows comes from stage.
        ASSERT_TRUE(FileSnapshot::take(dir.path(), folder_snapshot));
        EXPECT_FALSE(batch.stage(dir.path(), "a folder is not replaced", folder_snapshot));
        EXPECT_FALSE(batch.stage(dir.path() / "missing.jsonl", "x", folder_snapshot));
    }
    EXPECT_EQ(read_file(dir.path() / "a.jsonl"), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.jsonl"}));
}

TEST(AtomicBatch, ReadOnlyFileStaysAsItsOwnerLeftIt) {
    TempDir dir;
    write_file(dir.path() / "locked.jsonl", "old");
    write_file(dir.path() / "open.jsonl", "old");
    ::chmod((dir.path() / "locked.jsonl").c_str(), 0444);
    hand_tree_to_unprivileged_user(dir.path());

    // Unprivileged, so the bits count; the folder itself would allow the rename.
    ChildResult child = run_in_child([&] {
        // Root is not held back by permission bits, so the child has to give it up for 0444 to
        // count.
        if (!drop_root_in_child()) return std::string("could not drop root");
        BatchReplace batch;
        bool locked = batch.stage(dir.path() / "locked.jsonl", "new", snapshot(dir.path() / "locked.jsonl"));
        bool open = batch.stage(dir.path() / "open.jsonl", "new", snapshot(dir.path() / "open.jsonl"));
        // The bools print as digits, so "011" reads: locked file refused, open file staged, one
        // file committed.
        return std::to_string(locked) + std::to_string(open) + std::to_string(batch.commit());
    });
    EXPECT_EQ(child.output, "011");
    EXPECT_EQ(read_file(dir.path() / "locked.jsonl"), "old");
    EXPECT_EQ(read_file(dir.path() / "open.jsonl"), "new");
}

}  // namespace
