// Test fixtures built on plain POSIX calls so they behave the same in every test binary.
#include "tests/support/test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds throw-away surroundings for tests and runs programs inside them. OutsideFixture ties the
// parts together: run_environment points HOME and PATH at temporary folders, invoke hands that map
// to run_program, and environment_with lays it over environ for the child. FakeTools works through
// files: a generated script appends to a log that calls() parses later. Since environ is read anew
// for each run, a live ScopedEnv reaches children too. TempDir deletes its tree on destruction, so
// it must outlive the runs that use it.
extern char** environ;

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zarvo-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and pattern holds the real name only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overloads keep file system errors from throwing out of the destructor.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code perm_ec;
        // is_directory follows links, so the symlink check keeps the permission change from
        // reaching a folder outside the tree. The change comes before increment, which has to open
        // the folder to descend into it.
        if (it->is_directory(perm_ec) && !it->is_symlink(perm_ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, perm_ec);
        }
    }
    // The walk visits only what lies below path_, so the top folder gets its permissions here.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // Copies the old text, because the setenv below may invalidate the pointer from getenv. An
    // unset variable leaves previous_ empty, which differs from one set to "", and the destructor
    // restores either state.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

void write_file(const fs::path& path, std::string_view content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The two files are joined by name: scheme "foo" gives foo-handler.desktop, which declares
// x-scheme-handler/foo, and mimeapps.list makes that same file the default for it.
void register_scheme_handler(const fs::path& home, const std::string& scheme) {
    write_file(home / ".local/share/applications" / (scheme + "-handler.desktop"),
               "[Desktop Entry]\nType=Application\nName=Handler\nExec=/bin/true %u\nMimeType=x-scheme-handler/" + scheme +
                   ";\n");
    write_file(home / ".config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/" + scheme + "=" + scheme + "-handler.desktop\n");
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string shell_quote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single quote can't be escaped inside single quotes, so this closes the word, adds
            // \' and opens it again: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

FakeTools::FakeTools(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }

// The script logs first, so a call is recorded even when the behaviour snippet exits early. The
// snippet is sourced rather than run as a child, so an exit in it ends the tool before the canned
// output and status. Adding a name again replaces its script, output and behaviour but keeps the
// log of earlier calls.
void FakeTools::add(const std::string& name, const std::string& output, int status, const std::string& behaviour) {
    write_file(dir_ / (name + ".out"), output);
    write_file(dir_ / (name + ".behaviour"), behaviour);
    std::string log = shell_quote((dir_ / (name + ".calls")).string());
    // Each argument is written with a closing NUL, and a lone \036 item ends the call. Arguments a
    // and "b c" give a NUL b c NUL \036 NUL, so spaces and line breaks within an argument survive.
    std::string script = "#!/bin/sh\n"
                         "{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done; printf '\\036\\0'; } >> " +
                         log + "\n" + ". " + shell_quote((dir_ / (name + ".behaviour")).string()) + "\n" +
                         "cat " + shell_quote((dir_ / (name + ".out")).string()) + "\n" +
                         "exit " + std::to_string(status) + "\n";
    fs::path tool = dir_ / name;
    write_file(tool, script);
    // Replaces the mode with 0750; without an execute bit the file could not be started as a
    // command.
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::vector<std::vector<std::string>> FakeTools::calls(const std::string& name) const {
    std::vector<std::vector<std::string>> calls;
    fs::path log = dir_ / (name + ".calls");
    // The log appears with the first call, so a missing file means the tool has not run yet.
    if (!fs::exists(log)) return calls;
    std::string data = read_file(log);
    std::vector<std::string> current;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        // A tail without its NUL, or arguments without the closing \036, belong to a call still
        // being written and are left out; a later read of the log picks them up.
        if (end == std::string::npos) break;
        std::string item = data.substr(start, end - start);
        start = end + 1;
        if (item == "\036") {
            calls.push_back(std::move(current));
            // A moved-from vector has unspecified contents, so it is cleared before collecting the
            // next call.
            current.clear();
        } else {
            current.push_back(std::move(item));
        }
    }
    return calls;
}

std::string FakeTools::path_variable() const { return dir_.string() + ":/usr/local/bin:/usr/bin:/bin"; }

std::vector<std::string> environment_with(const EnvChanges& changes) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // Splits at the first '=' only, so A=b=c yields the name A and the value b=c.
        auto eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Changes are applied after the inherited entries, so they win; erasing a name that was not
    // there is harmless.
    for (const auto& [key, value] : changes) {
        if (value) {
            merged[key] = *value;
        } else {
            merged.erase(key);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [key, value] : merged) entries.push_back(key + "=" + value);
    return entries;
}

// The pointers aim into the caller's strings, which is why run_program keeps env_strings and
// argv_copy as locals until the child has started.
std::vector<char*> exec_vector(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

ProcessResult run_program(const std::vector<std::string>& argv, const EnvChanges& env, const std::string& input) {
    std::vector<std::string> env_strings = environment_with(env);
    std::vector<char*> env_ptrs = exec_vector(env_strings);
    std::vector<std::string> argv_copy = argv;
    std::vector<char*> argv_ptrs = exec_vector(argv_copy);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    // O_CLOEXEC closes the original pipe ends at execve, while the copies made by dup2 stay open.
    // Otherwise the child would hold the write end of its own standard input and never see its
    // end.
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC)) {
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = ::fork();
    // execve does no PATH search, so argv[0] must be a path. When it fails, the child leaves with
    // 127, as a shell does for a command it can't find, and _exit skips the parent's exit handlers
    // and buffers.
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        ::execve(argv_ptrs[0], argv_ptrs.data(), env_ptrs.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);

    ProcessResult result;
    size_t written = 0;
    bool in_open = true;
    if (input.empty()) {
        ::close(in_pipe[1]);
        in_open = false;
    }
    ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    bool out_open = true, err_open = true;
    char buffer[65536];
    // Feeding and reading share one loop, because a child blocked on a full output pipe might stop
    // taking input and both sides would wait forever. It runs until both outputs reach their end,
    // so a background process that inherited them also holds it up.
    while (out_open || err_open || in_open) {
        pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
        // poll skips entries with a negative descriptor, so finished streams keep their slot and
        // the indexes stay fixed.
        fds[0].fd = out_open ? out_pipe[0] : -1;
        fds[1].fd = err_open ? err_pipe[0] : -1;
        fds[2].fd = in_open ? in_pipe[1] : -1;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto drain = [&](int index, int fd, bool& open, std::string& sink) {
            // A closed writer may be reported as POLLHUP without POLLIN, so that also leads to a
            // read; its 0 result marks the end.
            if (fds[index].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    sink.append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    open = false;
                    ::close(fd);
                }
            }
        };
        drain(0, out_pipe[0], out_open, result.out);
        drain(1, err_pipe[0], err_open, result.err);
        if (in_open && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(in_pipe[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // EAGAIN and EINTR are retried in the next round. Other errors count the whole input
            // as written, which closes the pipe below.
            if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
            if (written >= input.size()) {
                ::close(in_pipe[1]);
                in_open = false;
            }
        }
    }
    int status = 0;
    // Reaps the child only after its output is drained, and tries again when a signal interrupts
    // the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#ifdef ZARVO_SANITIZE
    if (auto report = sanitizer_report(result.err)) ADD_FAILURE() << argv[0] << " reported:\n" << *report;
#endif
    return result;
}

std::optional<std::string> sanitizer_report(std::string_view err) {
    // The first line of a report from AddressSanitizer (leaks included) or, with file and
    // line in front, from UndefinedBehaviorSanitizer.
    static constexpr std::string_view kMarkers[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                                     ": runtime error: "};
    size_t first = std::string_view::npos;
    // npos is the largest size_t, so a marker that is absent never wins the minimum.
    for (auto marker : kMarkers) first = std::min(first, err.find(marker));
    if (first == std::string_view::npos) return std::nullopt;
    // Goes back to the start of the marker's line to keep the file and line in front. For
    // "a\nf.cpp:3:5: runtime error: x" the marker is at 11 and the newline at 1, so the report
    // starts at 2.
    const size_t line_start = err.rfind('\n', first);
    return std::string(err.substr(line_start == std::string_view::npos ? 0 : line_start + 1));
}

std::string zarvo_executable() { return ZARVO_EXECUTABLE; }
fs::path source_dir() { return ZARVO_SOURCE_DIR; }

OutsideFixture::OutsideFixture() : tools_(tools_dir_.path()), processes_(proc_dir_.path()) {
    env[kProcessTableVariable] = proc_dir_.path().string();
}

// HOME and PATH are overwritten even if the test set them in env, whereas try_emplace gives way to
// a test's own value. A nullopt entry removes the variable the machine may have set.
std::map<std::string, std::optional<std::string>> OutsideFixture::run_environment() const {
    auto run_env = env;
    run_env["HOME"] = home().string();
    run_env["PATH"] = tools_.path_variable();
    run_env.try_emplace("LOCALAPPDATA", std::nullopt);
    run_env.try_emplace("ProgramFiles", std::nullopt);
    // Launchers come only from the throw-away home, never from the machine's own menus.
    run_env.try_emplace("XDG_DATA_HOME", std::nullopt);
    run_env.try_emplace("XDG_DATA_DIRS", (home() / "xdg-data-dirs").string());
    run_env.try_emplace("XDG_CONFIG_HOME", std::nullopt);
    return run_env;
}

ProcessResult OutsideFixture::invoke(const std::string& command, const std::optional<std::string>& args,
                                     const std::string& input) {
    std::vector<std::string> argv = {zarvo_executable(), "invoke", command};
    // No args leaves the argument out altogether, while an empty string is passed on as an empty
    // argument.
    if (args) argv.push_back(*args);
    return run_program(argv, run_environment(), input);
}

std::optional<ProcessResult> OutsideFixture::run_isolated(const std::string& script) {
    const std::vector<std::string> unshare = {"/usr/bin/unshare", "--map-root-user", "--pid", "--fork",
                                              "--mount-proc"};
    auto probe = unshare;
    probe.push_back("true");
    // Tries the namespace with a harmless command first, so a refusal by the machine gives nullopt
    // and is not mistaken for a failure of the script.
    if (run_program(probe).exit_status != 0) return std::nullopt;
    auto argv = unshare;
    argv.insert(argv.end(), {"/bin/sh", "-c", script});
    auto run_env = run_environment();
    run_env["ZARVO"] = zarvo_executable();
    // Removes the variable that the constructor put into env, so the program isn't pointed at the
    // fake table here.
    run_env[kProcessTableVariable] = std::nullopt;
    return run_program(argv, run_env);
}

}  // namespace testing_support
