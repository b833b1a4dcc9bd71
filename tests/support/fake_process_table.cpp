// Fake /proc entries and stand-in processes.
#include "tests/support/fake_process_table.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "tests/support/test_support.hpp"

namespace testing_support {

int FakeProcessTable::add(const std::vector<std::string>& arguments, const std::optional<fs::path>& executable,
                          std::optional<int> pid, int parent) {
    const int id = pid.value_or(next_unused_++);
    const fs::path entry = root() / std::to_string(id);
    std::string command_line;
    for (const auto& argument : arguments) command_line += argument + '\0';
    write_file(entry / "cmdline", command_line);
    write_file(entry / "stat", std::to_string(id) + " (stand-in) S " + std::to_string(parent) + " 1 1 0\n");
    if (executable) fs::create_symlink(*executable, entry / "exe");
    return id;
}

void FakeProcessTable::remove(int pid) { fs::remove_all(root() / std::to_string(pid)); }

StandInProcess::StandInProcess() {
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
        ::_exit(127);
    }
}

StandInProcess::~StandInProcess() {
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

bool StandInProcess::ended_by_signal(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            status_ = status;
            break;
        }
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFSIGNALED(*status_);
}

bool StandInProcess::still_running(std::chrono::milliseconds grace) {
    std::this_thread::sleep_for(grace);
    if (status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

}  // namespace testing_support
