// fork/exec with an edited environment, and waiting with a time limit.
#include "tests/desktop/support/spawned_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace shell_testing {

// Starts child processes with fork and exec, follows them with waitpid and reads their piped
// output line by line. start() fills a new SpawnedProcess; a program that cannot be executed still
// counts as started and shows up as exit status 127. wait_for_exit() is where a child is reaped
// and its status kept, and both running() and stop() rely on it. stop() also runs on destruction
// and before a move assignment, so one object answers for one child at a time.
std::expected<SpawnedProcess, std::string> SpawnedProcess::start(const std::vector<std::string>& argv, const Env& env,
                                                                 const SpawnOptions& options) {
    std::vector<std::string> env_text = testing_support::environment_with(env);
    std::vector<char*> envp = testing_support::exec_vector(env_text);
    std::vector<std::string> args = argv;
    std::vector<char*> argp = testing_support::exec_vector(args);

    int out_pipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of other children; a stray copy of the write end would
    // hide the end of output from read_line(). The copies dup2 makes lack the flag, so the child
    // keeps its standard streams.
    if (options.pipe_stdout && pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
    int log_fd = -1;
    const std::string log_path = options.log ? options.log->string() : "/dev/null";
    // Append mode lets standard output and error share the file, and lets a restarted program add
    // to its earlier log instead of overwriting it.
    log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd < 0) return std::unexpected("cannot open " + log_path + ": " + std::strerror(errno));

    const pid_t pid = fork();
    if (pid < 0) return std::unexpected(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);  // its own group, so that stopping it reaches what it started
        const int null_in = ::open("/dev/null", O_RDONLY);
        dup2(null_in, STDIN_FILENO);
        dup2(options.pipe_stdout ? out_pipe[1] : log_fd, STDOUT_FILENO);
        dup2(log_fd, STDERR_FILENO);
        // The program is looked up on this process's PATH, not on the one in envp.
        execvpe(argp[0], argp.data(), envp.data());
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run or be written twice.
        _exit(127);
    }
    ::close(log_fd);
    SpawnedProcess process;
    process.pid_ = pid;
    // The parent must drop its write end, or read_line() would never see the end of the output.
    if (options.pipe_stdout) {
        ::close(out_pipe[1]);
        process.stdout_fd_ = out_pipe[0];
    }
    return process;
}

SpawnedProcess::SpawnedProcess(SpawnedProcess&& other) noexcept { *this = std::move(other); }

// The old child is stopped first so that it is not left without an owner. The exchanges leave
// `other` with no pid and no descriptor, so its destructor does nothing.
SpawnedProcess& SpawnedProcess::operator=(SpawnedProcess&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        status_ = std::exchange(other.status_, std::nullopt);
        stdout_fd_ = std::exchange(other.stdout_fd_, -1);
        pending_ = std::move(other.pending_);
    }
    return *this;
}

SpawnedProcess::~SpawnedProcess() { stop(); }

bool SpawnedProcess::running() { return pid_ > 0 && !wait_for_exit(0ms); }

// A child can be reaped only once, so the status is kept for later calls. nullopt means still
// running at the deadline, or nothing to wait for.
std::optional<int> SpawnedProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    if (status_ || pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            // An exit code of 3 gives 3; an end by SIGTERM, signal 15, gives 143.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status_;
        }
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// A negative pid addresses the whole process group, which start() gave the same number as the
// child. Clearing the pid and descriptor makes a second call harmless; the recorded status stays.
void SpawnedProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGTERM);
        if (!wait_for_exit(grace)) {
            ::kill(-pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            (void)wait_for_exit(5s);
        }
    }
    // Helpers it started in its group (a web process, a tray applet) go with it.
    if (pid_ > 0) ::kill(-pid_, SIGKILL);
    if (stdout_fd_ >= 0) ::close(stdout_fd_);
    stdout_fd_ = -1;
    pid_ = -1;
}

// Lines already buffered are returned first, even with no time left. If one read brings
// "ready\nregis", the call returns "ready" and "regis" waits in pending_ for its remainder. End of
// output gives nullopt, as a timeout does.
std::optional<std::string> SpawnedProcess::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (stdout_fd_ < 0 || left.count() <= 0) return std::nullopt;
        pollfd watch{stdout_fd_, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(stdout_fd_, buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

int free_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reports. If either call
    // fails the result is -1.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

}  // namespace shell_testing
