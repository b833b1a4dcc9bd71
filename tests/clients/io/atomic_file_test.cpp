// Atomic replacement: content, permission bits, symbolic links, failures that must leave
// the old file whole, and a writer killed mid-write.
#include "clients/io/atomic_file.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "tests/support/forked_child.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::atomic_file::NewFileAccess;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Runs replace_file, copy_file and read_whole_file on real files in temporary folders and checks
// what is left: content, mode bits, links and the folder's listing. Conditions that would disturb
// the test process, such as giving up root, a file-size limit or a sudden kill, are set up in a
// forked child. The child hands back a string or is killed, and the parent then inspects the disk.
// Expected system errors are built with system_category, so they follow the platform's own
// wording.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Names in a folder, to show that no temporary file was left behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; unsorted lists could differ by chance.
    std::sort(names.begin(), names.end());
    return names;
}

// The umask belongs to the whole process, so it is put back when the scope ends; later tests would
// otherwise create files with other bits.
class UmaskScope {
public:
    // umask() returns the old mask while setting the new one, so a single call does both.
    explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(AtomicFile, NewFileGetsContentAndTheBitsOfItsAccess) {
    // Fixes the mask so the expected bits do not depend on who runs the test: 0666 without 022 is
    // 0644, while 0600 passes unchanged.
    UmaskScope umask(022);
    struct Case {
        NewFileAccess access;
        mode_t expected;
    };
    for (const Case& c : {Case{NewFileAccess::Shared, 0644}, Case{NewFileAccess::OwnerOnly, 0600}}) {
        TempDir dir;
        fs::path target = dir.path() / "config.json";
        ASSERT_TRUE(clients::atomic_file::replace_file(target, "{\n  \"a\": 1\n}", c.access));
        EXPECT_EQ(read_file(target), "{\n  \"a\": 1\n}");
        EXPECT_EQ(mode_of(target), c.expected);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
    }
}

TEST(AtomicFile, ReplacedFileKeepsItsBitsWhateverTheAccess) {
    TempDir dir;
    fs::path target = dir.path() / "auth.json";
    write_file(target, "old");
    // 0640 here and 0604 below differ from the 0600 and 0644 a new file would get, so kept bits
    // cannot be mistaken for fresh ones.
    fs::permissions(target, static_cast<fs::perms>(0640));
    ASSERT_TRUE(clients::atomic_file::replace_file(target, "new", NewFileAccess::OwnerOnly));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), 0640u);
    fs::permissions(target, static_cast<fs::perms>(0604));
    ASSERT_TRUE(clients::atomic_file::replace_file(target, "newer", NewFileAccess::Shared));
    EXPECT_EQ(mode_of(target), 0604u);
}

TEST(AtomicFile, SymbolicLinksAreWrittenThroughAndStay) {
    TempDir dir;
    fs::path dotfiles = dir.path() / "dotfiles";
    write_file(dotfiles / "config.toml", "old");
    fs::permissions(dotfiles / "config.toml", static_cast<fs::perms>(0600));
    fs::create_directories(dir.path() / "home" / ".codex");
    fs::path middle = dir.path() / "home" / "middle.toml";
    fs::path link = dir.path() / "home" / ".codex" / "config.toml";
    fs::create_symlink("../dotfiles/config.toml", middle);  // relative to the link's folder
    fs::create_symlink(middle, link);                       // absolute, and a chain of two

    // The path goes from link to middle and from there, counted from the home folder, to
    // dotfiles/config.toml, where the new content must land.
    ASSERT_TRUE(clients::atomic_file::replace_file(link, "new", NewFileAccess::Shared));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(middle));
    // The first link still names the second one and was not shortened to the final file.
    EXPECT_EQ(fs::read_symlink(link), middle);
    EXPECT_EQ(read_file(dotfiles / "config.toml"), "new");
    EXPECT_EQ(mode_of(dotfiles / "config.toml"), 0600u);
    EXPECT_EQ(names_in(dotfiles), std::vector<std::string>{"config.toml"});
}

TEST(AtomicFile, DanglingLinkCreatesItsTarget) {
    TempDir dir;
    fs::path link = dir.path() / "link.json";
    fs::create_symlink("real.json", link);
    ASSERT_TRUE(clients::atomic_file::replace_file(link, "x", NewFileAccess::OwnerOnly));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(dir.path() / "real.json"), "x");
    // The target did not exist, so there were no bits to keep and those of OwnerOnly apply.
    EXPECT_EQ(mode_of(dir.path() / "real.json"), 0600u);
}

TEST(AtomicFile, LinkLoopAndFolderTargetAreErrors) {
    TempDir dir;
    // The two links name each other, so following them has no end; the call must return ELOOP and
    // not hang.
    fs::create_symlink("b", dir.path() / "a");
    fs::create_symlink("a", dir.path() / "b");
    auto loop = clients::atomic_file::replace_file(dir.path() / "a", "x");
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error(), std::system_category().message(ELOOP));

    fs::create_directories(dir.path() / "folder");
    auto folder = clients::atomic_file::replace_file(dir.path() / "folder", "x");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), std::system_category().message(EISDIR));
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
}

TEST(AtomicFile, UnwritableFolderFailsAndLeavesTheOldFile) {
    TempDir dir;
    fs::path folder = dir.path() / "locked";
    write_file(folder / "config.toml", "old");
    testing_support::hand_tree_to_unprivileged_user(dir.path());
    // 0555 lets the owner read and enter the folder but not add or rename entries, so neither a
    // temporary nor the final rename can succeed there.
    fs::permissions(folder, static_cast<fs::perms>(0555));
    auto child = testing_support::run_in_child([&] {
        // Root passes over permission bits, so without this step the write would go through and
        // the test would show nothing.
        if (!testing_support::drop_root_in_child()) return std::string("could not drop root");
        auto written = clients::atomic_file::replace_file(folder / "config.toml", "new");
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(child.output, std::system_category().message(EACCES));
    EXPECT_EQ(read_file(folder / "config.toml"), "old");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"config.toml"});
}

// Renaming over a file takes write permission on the folder, not on the file, so the system would
// let this replacement through. The refusal has to come from replace_file heeding the file's own
// bits.
TEST(AtomicFile, ReadOnlyFileInAWritableFolderIsRefused) {
    TempDir dir;
    fs::path target = dir.path() / "config.toml";
    write_file(target, "old");
    testing_support::hand_tree_to_unprivileged_user(dir.path());
    fs::permissions(target, static_cast<fs::perms>(0444));
    auto child = testing_support::run_in_child([&] {
        if (!testing_support::drop_root_in_child()) return std::string("could not drop root");
        auto written = clients::atomic_file::replace_file(target, "new");
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(child.output, std::system_category().message(EACCES));
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.toml"});
}

// A full disk and a file-size limit fail the same way: in the middle of writing.
TEST(AtomicFile, WriteFailingMidwayLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    fs::path target = dir.path() / "config.toml";
    write_file(target, "old");
    auto child = testing_support::run_in_child([&] {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with EFBIG, which replace_file can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 of the 10000 bytes fit, so the failure comes after part of the content is written.
        // The limit is set in the child and does not reach the test process.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto written = clients::atomic_file::replace_file(target, std::string(10000, 'x'));
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(child.output, std::system_category().message(EFBIG));
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.toml"});
}

// A killed run leaves its temporary behind; the next write to the same target removes it
// once it is a minute old. A fresh one may belong to a write still running, and files
// that only look similar (another target's, another name, a folder, a link) are not ours.
TEST(AtomicFile, StaleTemporariesOfTheTargetAreRemovedOnTheNextWrite) {
    struct Case {
        std::string name;
        // Aged files are set back five minutes, well past the one-minute limit; the others keep
        // the time at which the test wrote them.
        bool old;
        bool removed;
    };
    const std::vector<Case> cases{
        {".config.toml.tmp-a1b2c3d4", true, true},     // ours
        {".config.toml.tmp-Ab12Cd", true, true},       // the batch writer's
        {".config.toml.tmp-z9y8x7w6", false, false},   // may be a write in progress
        {".auth.json.tmp-a1b2c3d4", true, false},      // another target's
        {".config.toml.tmp-a1b2c3d4e", true, false},   // not our length
        {".config.toml.tmp-a1b2_3d4", true, false},    // not our alphabet
        {"config.toml.tmp-a1b2c3d4", true, false},     // not hidden
        {".config.toml.tmp-", true, false},
        {"notes.txt", true, false},
    };
    TempDir dir;
    const fs::path target = dir.path() / "config.toml";
    write_file(target, "old");
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const auto& c : cases) {
        write_file(dir.path() / c.name, "left over");
        if (c.old) fs::last_write_time(dir.path() / c.name, long_ago);
    }
    // Name and age both fit, so it is the file type alone that must spare this folder.
    fs::create_directory(dir.path() / ".config.toml.tmp-d1r2d3r4");
    fs::last_write_time(dir.path() / ".config.toml.tmp-d1r2d3r4", long_ago);
    // Points to notes.txt, which was aged above: a check that followed the link would see an old
    // regular file. Both the link and the file behind it must survive.
    fs::create_symlink(dir.path() / "notes.txt", dir.path() / ".config.toml.tmp-l1n2k3s4");

    ASSERT_TRUE(clients::atomic_file::replace_file(target, "new"));
    EXPECT_EQ(read_file(target), "new");
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path() / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.path() / ".config.toml.tmp-d1r2d3r4"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / ".config.toml.tmp-l1n2k3s4"));
    EXPECT_EQ(read_file(dir.path() / "notes.txt"), "left over");
}

TEST(AtomicFile, CopyTakesTheSourceBitsEvenOverAnOpenerBackup) {
    TempDir dir;
    write_file(dir.path() / "auth.json", "secret");
    fs::permissions(dir.path() / "auth.json", static_cast<fs::perms>(0600));
    write_file(dir.path() / "auth.json.bak", "older");
    // The backup starts out readable by everyone. Keeping its bits, as replace_file does for an
    // existing target, would expose the copied secret, so the source's 0600 must win.
    fs::permissions(dir.path() / "auth.json.bak", static_cast<fs::perms>(0644));
    ASSERT_TRUE(clients::atomic_file::copy_file(dir.path() / "auth.json", dir.path() / "auth.json.bak"));
    EXPECT_EQ(read_file(dir.path() / "auth.json.bak"), "secret");
    EXPECT_EQ(mode_of(dir.path() / "auth.json.bak"), 0600u);
    EXPECT_FALSE(clients::atomic_file::copy_file(dir.path() / "missing", dir.path() / "x"));
    // A copy that cannot read its source must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

TEST(AtomicFile, ReadWholeFileFollowsLinksAndReportsErrors) {
    TempDir dir;
    // The length is given because construction from the bare literal would stop at the null byte:
    // 5 + 1 + 4 = 10.
    write_file(dir.path() / "a", std::string("bytes\0more", 10));
    fs::create_symlink("a", dir.path() / "l");
    EXPECT_EQ(clients::atomic_file::read_whole_file(dir.path() / "l"), std::string("bytes\0more", 10));
    auto missing = clients::atomic_file::read_whole_file(dir.path() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::system_category().message(ENOENT));
}

// A writer killed at random moments: the file always holds one whole version.
TEST(AtomicFile, KilledWriterNeverLeavesATornFile) {
    TempDir dir;
    fs::path target = dir.path() / "big.json";
    // Both versions have the same length and differ in every byte, so a mixture or a shortened
    // file equals neither.
    const std::string first(512 * 1024, 'a');
    const std::string second(512 * 1024, 'b');
    write_file(target, first);
    int killed_mid_run = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // Starts with the second version and then alternates, so successive writes change the
            // content. The loop has no exit, which keeps the child from running on into the
            // parent's code.
            for (int i = 0;; ++i) (void)clients::atomic_file::replace_file(target, i % 2 ? first : second);
        }
        // Delays run from 500 to 500 + 397 * 12 = 5264 microseconds, so the kill falls at varying
        // points of the child's work.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 397 * (round % 13)));
        ::kill(pid, SIGKILL);
        // Waiting for the child clears it away and makes sure it has stopped writing before the
        // file is read.
        int status = 0;
        ::waitpid(pid, &status, 0);
        killed_mid_run += WIFSIGNALED(status) ? 1 : 0;
        std::string content = read_file(target);
        ASSERT_TRUE(content == first || content == second) << "torn file after round " << round << ", size "
                                                           << content.size();
    }
    // Each child must have died by the signal; one that ended by itself would have tested nothing.
    EXPECT_EQ(killed_mid_run, 40);
}

}  // namespace
