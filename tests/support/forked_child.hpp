// Running a piece of a test in a forked child: to drop root privileges (so permission
// faults are real even when the tests run as root), to set resource limits, or to be
// killed mid-write. The child's answer comes back as text through a pipe.
#pragma once

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

struct ChildResult {
    bool exited = false;   // false when a signal ended it
    int exit_status = -1;
    std::string output;    // what the body returned
};

// Forks; the child runs `body` and writes its result to the parent; the parent waits.
inline ChildResult run_in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = body();
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}

// The unprivileged account used when the tests run as root.
inline uid_t unprivileged_uid() {
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? nobody->pw_uid : 65534;
}

// As root, hands `root` and everything below it to the unprivileged account, so that a
// child that drops to it sees the permission bits; otherwise nothing to do.
inline void hand_tree_to_unprivileged_user(const std::filesystem::path& root) {
    if (::geteuid() != 0) return;
    uid_t uid = unprivileged_uid();
    (void)::lchown(root.c_str(), uid, uid);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        (void)::lchown(entry.path().c_str(), uid, uid);
    }
}

// In a child: gives up root, so that permission bits apply. True on success or when
// not root to begin with.
inline bool drop_root_in_child() {
    if (::geteuid() != 0) return true;
    uid_t uid = unprivileged_uid();
    return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0;
}

}  // namespace testing_support
