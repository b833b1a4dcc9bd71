// Reading processes from a folder laid out like /proc: executables, command lines,
// ancestors and environment values, and what a process that vanished leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "clients/detection/running_client.hpp"
#include "clients/io/process_table.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::ProcessEntry;
using testing_support::TempDir;
using testing_support::write_file;

// Builds a small /proc under a temporary folder, which the tests pass as the root to the functions
// they check. Each process is a numbered folder with cmdline, stat and, if given, an exe link, so
// odd states can be set up without starting anything.
class FakeProc : public ::testing::Test {
protected:
    TempDir root;

    // Leaving out exe creates no link, which is how a process with an unreadable executable looks
    // here. The link target need not exist, since only its text matters.
    void process(int pid, std::string_view command_line, std::optional<std::string> exe = std::nullopt,
                 int parent = 1) {
        const fs::path dir = root.path() / std::to_string(pid);
        write_file(dir / "cmdline", command_line);
        // The name "a) b" contains a parenthesis on purpose. With parent 20 the line reads "30 (a)
        // b) S 20 1 1 0"; a reader stopping at the first ')' would take "b)" for the state and S
        // for the parent.
        write_file(dir / "stat", std::to_string(pid) + " (a) b) S " + std::to_string(parent) + " 1 1 0\n");
        if (exe) fs::create_symlink(*exe, dir / "exe");
    }
};

TEST_F(FakeProc, ListsExecutablesAndCommandLinesInIdOrder) {
    using namespace std::string_literals;
    // Arguments are separated by NUL bytes, and the s suffix keeps them; a plain literal would end
    // at the first one.
    process(42, "/opt/Codex/codex\0--type=gpu\0"s, "/opt/Codex/codex");
    process(7, "");  // a kernel thread: neither executable nor command line
    process(100, "/opt/OpenAI Codex/Codex\0-x\0"s);  // no readable exe: never the first argument
    process(9, "Claude --type=renderer"s);             // a title rewritten into one item
    // Linux appends " (deleted)" to the link once the file is removed or replaced, as during an
    // update. The suffix must go so that the path still matches.
    process(300, "codex\0"s, "/usr/local/bin/codex (deleted)");
    fs::create_directories(root.path() / "self");
    // A name that merely starts with digits is no process id and must not be read as 12.
    write_file(root.path() / "12x" / "cmdline", "not a process");

    // Entries were made in the order 42, 7, 100, 9, 300 and must come back sorted as numbers;
    // sorted as text, 100 would precede 42 and 9. Process 7 drops out because it has neither an
    // executable nor a command line.
    const auto processes = clients::list_processes(root.path());
    std::vector<std::tuple<int, std::string, std::string>> seen;
    for (const auto& p : processes) seen.emplace_back(p.pid, p.executable, p.command_line);
    ASSERT_EQ(processes.size(), 4u);
    // The program comes from the first argument, which runs to the NUL and so keeps its space. It
    // stays apart from executable, which is empty because a process can write anything into its
    // arguments.
    EXPECT_EQ(processes[2].program, "/opt/OpenAI Codex/Codex");
    const std::vector<std::tuple<int, std::string, std::string>> expected = {
        {9, "", "Claude --type=renderer"},
        {42, "/opt/Codex/codex", "/opt/Codex/codex --type=gpu"},
        {100, "", "/opt/OpenAI Codex/Codex -x"},
        {300, "/usr/local/bin/codex", "codex"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(clients::list_processes(root.path() / "missing").empty());
}

TEST_F(FakeProc, OnlyTheUsersOwnProcessesAreListed) {
    using namespace std::string_literals;
    // Another account's program named like a client, its executable unreadable to us and its
    // first argument chosen freely.
    process(50, "/opt/codex-desktop/codex-desktop\0codex://x\0"s);
    process(51, "/usr/bin/sleep\0"s, "/usr/bin/sleep");
    const unsigned me = static_cast<unsigned>(::geteuid());
    // Asking for a different owner id must give nothing, and unlike the check below this needs no
    // special rights.
    EXPECT_EQ(clients::list_processes(root.path(), me + 1).size(), 0u) << "another owner's entries";
    if (me != 0) GTEST_SKIP() << "handing an entry to another account needs root";
    // Only the folder changes hands while the files inside keep their owner, so the folder's owner
    // has to decide whether an entry is listed.
    ASSERT_EQ(::chown((root.path() / "50").c_str(), 65534, 65534), 0);
    const auto processes = clients::list_processes(root.path());
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].pid, 51);
}

TEST_F(FakeProc, AncestorsFollowTheParentFieldAfterTheName) {
    process(1, "init", std::nullopt, 0);
    process(20, "sh", std::nullopt, 1);
    process(30, "zarvo-ai", std::nullopt, 20);
    // The walk goes 30, 20, 1 and stops at parent 0, which is not part of the result.
    EXPECT_EQ(clients::process_and_ancestors(30, root.path()), (std::vector<int>{30, 20, 1}));
    // A parent that is gone ends the line; a loop never runs forever.
    process(40, "x", std::nullopt, 99);
    // 99 is still reported because the stat file of 40 names it; the walk ends there since 99 has
    // no entry of its own.
    EXPECT_EQ(clients::process_and_ancestors(40, root.path()), (std::vector<int>{40, 99}));
    process(50, "y", std::nullopt, 50);
    EXPECT_EQ(clients::process_and_ancestors(50, root.path()), (std::vector<int>{50}));
}

TEST_F(FakeProc, EnvironmentValueIsExactByName) {
    using namespace std::string_literals;
    process(5, "app");
    // APPIMAGE_X comes first so that a search by prefix alone would wrongly return "no". A
    // variable set to nothing counts as not set, as the EMPTY check shows.
    write_file(root.path() / "5" / "environ",
               "APPIMAGE_X=no\0APPIMAGE=/home/u/Applications/Codex-1.2.AppImage\0EMPTY=\0"s);
    EXPECT_EQ(clients::process_environment_value(5, "APPIMAGE", root.path()),
              "/home/u/Applications/Codex-1.2.AppImage");
    EXPECT_EQ(clients::process_environment_value(5, "EMPTY", root.path()), std::nullopt);
    EXPECT_EQ(clients::process_environment_value(5, "HOME", root.path()), std::nullopt);
    EXPECT_EQ(clients::process_environment_value(6, "APPIMAGE", root.path()), std::nullopt);
}

TEST(RealProc, ThisProcessIsListedWithItsExecutable) {
    const auto processes = clients::list_processes();
    auto self = std::ranges::find(processes, static_cast<int>(::getpid()), &ProcessEntry::pid);
    ASSERT_NE(self, processes.end());
    EXPECT_EQ(self->executable, fs::read_symlink("/proc/self/exe").string());
    const auto line = clients::process_and_ancestors(::getpid());
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line[0], ::getpid());
    EXPECT_EQ(line[1], ::getppid());
}

// A second account's program named like a client, started the way anyone can
// (`exec -a …/codex-desktop sleep`): never listed, never captured, whatever we may read of it.
TEST(RealProc, AnotherAccountsProcessIsNeverOurs) {
    if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another account needs root";
    const std::string disguise = "/opt/Codex Desk/codex-desktop";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, because after giving up root the process may no longer
        // change it. _exit ends the child without running the exit handlers and flushing the
        // buffers it copied from the test program.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
        ::execl("/bin/sleep", disguise.c_str(), "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Reads the file afresh on each call, since the command line changes when the child moves from
    // the forked test program to sleep.
    const auto command_line = [&] {
        std::ifstream in("/proc/" + std::to_string(child) + "/cmdline", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Until execl takes effect the child still shows the test program's command line, and listing
    // it then would prove nothing. The wait is at most 500 × 10 ms, five seconds.
    for (int i = 0; i < 500 && !command_line().starts_with(disguise); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Stored now because the command line is gone once the child is killed. The assertion waits
    // until after kill and waitpid: failing earlier would leave the test with the child still
    // running.
    const bool started = command_line().starts_with(disguise);

    const auto processes = clients::list_processes();
    const auto captured = clients::detect_running_client_process("codex");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    ASSERT_TRUE(started) << "the disguised process did not start";
    EXPECT_EQ(std::ranges::find(processes, static_cast<int>(child), &ProcessEntry::pid), processes.end());
    // A real codex client may be running on this machine, so the result need not be empty; it just
    // must not be the disguise or the program behind it. Both sleep paths are ruled out because
    // /bin is often a link to /usr/bin.
    EXPECT_NE(captured, std::optional<std::string>(disguise));
    EXPECT_NE(captured, std::optional<std::string>("/bin/sleep"));
    EXPECT_NE(captured, std::optional<std::string>("/usr/bin/sleep"));
}

}  // namespace
