// A preload library for tests: makes the N-th file-system call of one kind fail with a
// chosen errno, so a test can walk a whole operation call by call and check what is left
// on disk after each failure. Only calls on files below one folder count (the test's
// throw-away home), so the loader, the C++ runtime and standard output never shift N.
//
//   ZARVO_FAULT_CALL    open | write | fsync | rename
//   ZARVO_FAULT_AT      N, counted from 1
//   ZARVO_FAULT_ERRNO   the error number the call fails with
//   ZARVO_FAULT_UNDER   absolute folder whose files count
//   ZARVO_FAULT_REPORT  file that gets one line "CALL PATH" when the fault fires
//
// "open" counts opens that may write (write access, O_CREAT or O_TRUNC); "write" and
// "fsync" count calls on descriptors that such an open returned. Child processes do not
// inherit the fault: the variables are read once and LD_PRELOAD is dropped.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum class Kind { None, Open, Write, Fsync, Rename };

struct Settings {
    Kind kind = Kind::None;
    long at = 0;
    int error = 0;
    char under[1024] = {};
    size_t under_length = 0;
    char report[1024] = {};
};

Settings settings;
std::atomic<long> seen{0};
constexpr int kMaxTrackedFd = 65536;
std::atomic<bool> tracked[kMaxTrackedFd];

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

Kind kind_named(const char* name) {
    if (name == nullptr) return Kind::None;
    if (std::strcmp(name, "open") == 0) return Kind::Open;
    if (std::strcmp(name, "write") == 0) return Kind::Write;
    if (std::strcmp(name, "fsync") == 0) return Kind::Fsync;
    if (std::strcmp(name, "rename") == 0) return Kind::Rename;
    return Kind::None;
}

const char* kind_text(Kind kind) {
    switch (kind) {
        case Kind::Open: return "open";
        case Kind::Write: return "write";
        case Kind::Fsync: return "fsync";
        case Kind::Rename: return "rename";
        case Kind::None: break;
    }
    return "none";
}

void copy_variable(const char* name, char* out, size_t size) {
    const char* value = std::getenv(name);
    if (value != nullptr) std::snprintf(out, size, "%s", value);
}

__attribute__((constructor)) void read_settings() {
    settings.kind = kind_named(std::getenv("ZARVO_FAULT_CALL"));
    const char* at = std::getenv("ZARVO_FAULT_AT");
    const char* error = std::getenv("ZARVO_FAULT_ERRNO");
    settings.at = at != nullptr ? std::atol(at) : 0;
    settings.error = error != nullptr ? std::atoi(error) : EIO;
    copy_variable("ZARVO_FAULT_UNDER", settings.under, sizeof settings.under);
    copy_variable("ZARVO_FAULT_REPORT", settings.report, sizeof settings.report);
    settings.under_length = std::strlen(settings.under);
    if (settings.under_length == 0 || settings.at <= 0) settings.kind = Kind::None;
    ::unsetenv("LD_PRELOAD");
}

bool is_under(const char* path) {
    if (path == nullptr || settings.under_length == 0) return false;
    return std::strncmp(path, settings.under, settings.under_length) == 0 &&
           (path[settings.under_length] == '/' || path[settings.under_length] == '\0');
}

bool may_write(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0; }

bool is_tracked(int fd) { return fd >= 0 && fd < kMaxTrackedFd && tracked[fd].load(); }

void set_tracked(int fd, bool value) {
    if (fd >= 0 && fd < kMaxTrackedFd) tracked[fd].store(value);
}

void report(Kind kind, const char* path) {
    if (settings.report[0] == '\0') return;
    static auto real_open = real<OpenFunction>("open");
    static auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    int fd = real_open(settings.report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[2200];
    int length = std::snprintf(line, sizeof line, "%s %s\n", kind_text(kind), path != nullptr ? path : "?");
    if (length > 0) (void)!real_write(fd, line, static_cast<size_t>(length));
    ::close(fd);
}

// The path behind a descriptor, for the report.
void descriptor_path(int fd, char* out, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = ::readlink(link, out, size - 1);
    out[length > 0 ? length : 0] = '\0';
}

// True when this call is the one that fails; errno is then set.
bool should_fail(Kind kind, const char* path) {
    if (settings.kind != kind) return false;
    if (seen.fetch_add(1) + 1 != settings.at) return false;
    report(kind, path);
    errno = settings.error;
    return true;
}

bool should_fail_on_descriptor(Kind kind, int fd) {
    if (settings.kind != kind || !is_tracked(fd)) return false;
    char path[1024];
    descriptor_path(fd, path, sizeof path);
    return should_fail(kind, path);
}

mode_t mode_argument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Whether an open counts, and whether it is the one that fails (errno then set).
bool open_counts(int dirfd, const char* path, int flags) {
    return (dirfd == AT_FDCWD || (path != nullptr && path[0] == '/')) && is_under(path) && may_write(flags);
}

int track_open(int fd, bool counted) {
    set_tracked(fd, counted);
    return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    const bool counted = open_counts(AT_FDCWD, path, flags);
    if (counted && should_fail(Kind::Open, path)) return -1;
    return track_open(real<OpenFunction>("open")(path, flags, mode), counted);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    const bool counted = open_counts(AT_FDCWD, path, flags);
    if (counted && should_fail(Kind::Open, path)) return -1;
    return track_open(real<OpenFunction>("open64")(path, flags, mode), counted);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    const bool counted = open_counts(dirfd, path, flags);
    if (counted && should_fail(Kind::Open, path)) return -1;
    return track_open(real<OpenAtFunction>("openat")(dirfd, path, flags, mode), counted);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    const bool counted = open_counts(dirfd, path, flags);
    if (counted && should_fail(Kind::Open, path)) return -1;
    return track_open(real<OpenAtFunction>("openat64")(dirfd, path, flags, mode), counted);
}

int creat(const char* path, mode_t mode) { return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int close(int fd) {
    set_tracked(fd, false);
    return real<int (*)(int)>("close")(fd);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    if (should_fail_on_descriptor(Kind::Write, fd)) return -1;
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (should_fail_on_descriptor(Kind::Write, fd)) return -1;
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    if (should_fail_on_descriptor(Kind::Write, fd)) return -1;
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vectors, int count) {
    if (should_fail_on_descriptor(Kind::Write, fd)) return -1;
    return real<ssize_t (*)(int, const struct iovec*, int)>("writev")(fd, vectors, count);
}

int fsync(int fd) {
    if (should_fail_on_descriptor(Kind::Fsync, fd)) return -1;
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    if (should_fail_on_descriptor(Kind::Fsync, fd)) return -1;
    return real<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) {
    if ((is_under(from) || is_under(to)) && should_fail(Kind::Rename, to)) return -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    if ((is_under(from) || is_under(to)) && should_fail(Kind::Rename, to)) return -1;
    return real<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    if ((is_under(from) || is_under(to)) && should_fail(Kind::Rename, to)) return -1;
    return real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(from_dir, from, to_dir, to,
                                                                                          flags);
}

}  // extern "C"
