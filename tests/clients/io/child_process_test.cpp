// Starting tools: captured output and status, "could not be started", no zombies.
#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <thread>
#include <unistd.h>

#include "clients/io/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testing_support::TempDir;

TEST(RunTool, CapturesOutputAndExitStatus) {
    // The doubled backslash hands `\n` to the shell's printf, which turns it into a newline. The
    // newline is still there in the comparison, so run_tool must not trim what it captures.
    auto ok = clients::run_tool({"sh", "-c", "printf 'a b\\n'; exit 0"});
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->succeeded());
    EXPECT_EQ(ok->standard_output, "a b\n");

    // A non-zero exit still yields a value; the error side is for a tool that did not start.
    // Callers therefore need both has_value() and succeeded().
    auto failed = clients::run_tool({"sh", "-c", "exit 3"});
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->succeeded());
    EXPECT_EQ(failed->exit_status, 3);
}

TEST(RunTool, PassesArgumentsVerbatimWithoutAShell) {
    const std::string tricky = "$(touch /tmp/never) 'q' \"d\" ; *";
    auto outcome = clients::run_tool({"printf", "%s", tricky});
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->standard_output, tricky);
}

TEST(RunTool, ReportsAToolThatCannotBeStarted) {
    auto outcome = clients::run_tool({"zarvo-no-such-tool-anywhere"});
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "No such file or directory");
}

TEST(RunTool, UsesTheWorkingDirectory) {
    TempDir dir;
    auto outcome = clients::run_tool({"pwd"}, {.capture_output = true, .working_directory = dir.path()});
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->standard_output, dir.path().string() + "\n");
}

// Counts zombie children of this process by scanning /proc.
int zombie_children() {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    // -1 fails the comparison with 0, so a machine without /proc cannot pass by having checked
    // nothing.
    if (proc == nullptr) return -1;
    const std::string self = std::to_string(::getpid());
    while (dirent* entry = ::readdir(proc)) {
        std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        try {
            stat = testing_support::read_file("/proc/" + name + "/stat");
        } catch (...) {
            // A process may end between readdir and this read; it is skipped.
            continue;
        }
        // A program name may itself hold ')', so the last one counts. In "12 (a) b) Z 7 1" it sits
        // at index 8: the state Z is at 10 and the parent id starts at 12.
        auto close_paren = stat.rfind(')');
        if (close_paren == std::string::npos || close_paren + 4 >= stat.size()) continue;
        char state = stat[close_paren + 2];
        std::string rest = stat.substr(close_paren + 4);
        std::string ppid = rest.substr(0, rest.find(' '));
        if (state == 'Z' && ppid == self) ++count;
    }
    ::closedir(proc);
    return count;
}

TEST(StartDetached, LeavesNoZombieBehind) {
    TempDir dir;
    auto marker = dir.path() / "ran";
    // `sh -c` takes the first argument after the script as $0, so the path never becomes part of
    // the script text.
    ASSERT_TRUE(clients::start_detached({"sh", "-c", "touch \"$0\"", marker.string()}).has_value());
    // The start does not wait for the tool to finish, so the marker is polled for up to 100 × 20
    // ms, two seconds.
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(zombie_children(), 0);
}

TEST(StartDetached, ReportsAFailedStart) {
    auto started = clients::start_detached({"zarvo-no-such-tool-anywhere"});
    EXPECT_FALSE(started.has_value());
    // The program exists here and only its working directory is missing, which must count as a
    // failed start too.
    TempDir dir;
    auto missing_cwd = clients::start_detached({"true"}, dir.path() / "gone");
    EXPECT_FALSE(missing_cwd.has_value());
    EXPECT_EQ(zombie_children(), 0);
}

}  // namespace
