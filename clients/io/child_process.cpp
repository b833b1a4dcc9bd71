// Child processes through fork/exec with an argument vector, standard input from
// /dev/null, standard error inherited. Exec failures come back through a close-on-exec pipe.
#include "clients/io/child_process.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "clients/io/errno_text.hpp"
#include "clients/io/unique_fd.hpp"

namespace clients {
namespace {

std::vector<char*> make_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Reads until EOF, retrying on EINTR.
std::string read_all(int fd) {
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    return out;
}

// In the child after fork only async-signal-safe calls are allowed: no allocation.
[[noreturn]] void exec_in_child(char* const* argv, const char* cwd, int stdout_fd, int error_fd) {
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        if (stdout_fd < 0) ::dup2(devnull, STDOUT_FILENO);
    }
    if (stdout_fd >= 0) ::dup2(stdout_fd, STDOUT_FILENO);
    if (cwd != nullptr && ::chdir(cwd) != 0) {
        int err = errno;
        (void)!::write(error_fd, &err, sizeof err);
        ::_exit(127);
    }
    ::execvp(argv[0], argv);
    int err = errno;
    (void)!::write(error_fd, &err, sizeof err);
    ::_exit(127);
}

// Returns the errno the child reported before exec, or 0 when exec succeeded.
int read_exec_error(int error_fd) {
    int err = 0;
    ssize_t n;
    do {
        n = ::read(error_fd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

// Callers wrap this as "<their message>: <system description>", so it is the system's
// description alone.
std::string describe(const std::string& /*tool*/, int err) { return errno_text(err); }

}  // namespace

std::expected<ChildOutcome, std::string> run_tool(const std::vector<std::string>& argv,
                                                  const ChildOptions& options) {
    if (argv.empty() || argv.front().empty()) return std::unexpected("empty command");
    auto raw = make_argv(argv);
    std::string cwd = options.working_directory ? options.working_directory->string() : "";

    int error_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) return std::unexpected(describe(argv[0], errno));
    UniqueFd error_read(error_pipe[0]);
    UniqueFd error_write(error_pipe[1]);
    int out_pipe[2] = {-1, -1};
    if (options.capture_output && ::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(describe(argv[0], errno));
    UniqueFd out_read(out_pipe[0]);
    UniqueFd out_write(out_pipe[1]);

    pid_t pid = ::fork();
    if (pid == 0) {
        exec_in_child(raw.data(), cwd.empty() ? nullptr : cwd.c_str(), out_write.get(), error_write.get());
    }
    int fork_errno = errno;
    // Our copies of the write ends go, so the reads below see end-of-file when the child does.
    error_write.reset();
    out_write.reset();
    if (pid < 0) return std::unexpected(describe(argv[0], fork_errno));

    ChildOutcome outcome;
    // Drain the output before reading the exec report: a chatty child would otherwise block.
    if (out_read.valid()) {
        outcome.standard_output = read_all(out_read.get());
        out_read.reset();
    }
    int exec_error = read_exec_error(error_read.get());
    error_read.reset();

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (exec_error != 0) return std::unexpected(describe(argv[0], exec_error));
    outcome.exited_normally = WIFEXITED(status);
    outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::expected<void, std::string> start_detached(const std::vector<std::string>& argv,
                                                const std::optional<std::filesystem::path>& working_directory) {
    if (argv.empty() || argv.front().empty()) return std::unexpected("empty command");
    auto raw = make_argv(argv);
    std::string cwd = working_directory ? working_directory->string() : "";

    int error_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) return std::unexpected(describe(argv[0], errno));
    UniqueFd error_read(error_pipe[0]);
    UniqueFd error_write(error_pipe[1]);

    pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            exec_in_child(raw.data(), cwd.empty() ? nullptr : cwd.c_str(), -1, error_write.get());
        }
        if (grandchild < 0) {
            int err = errno;
            (void)!::write(error_write.get(), &err, sizeof err);
        }
        ::_exit(0);
    }
    int fork_errno = errno;
    error_write.reset();
    if (middle < 0) return std::unexpected(describe(argv[0], fork_errno));
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // EOF arrives once the grandchild has exec'd (close-on-exec) or exited after a failure.
    int exec_error = read_exec_error(error_read.get());
    error_read.reset();
    if (exec_error != 0) return std::unexpected(describe(argv[0], exec_error));
    return {};
}

}  // namespace clients
