// Shared test fixtures: throw-away directories and homes, scoped environment variables,
// fake tools first on PATH that record their argument vectors, and running a program
// (usually build/zarvo-ai) to collect its output and exit status.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fake_process_table.hpp"

namespace testing_support {

namespace fs = std::filesystem;

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Sets (or unsets, with nullopt) one environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

void write_file(const fs::path& path, std::string_view content);  // creates parent folders
// Registers a program for `scheme://` in the throw-away home's own desktop entries and
// mimeapps.list, as a desktop does, so GIO finds a handler for it.
void register_scheme_handler(const fs::path& home, const std::string& scheme);
[[nodiscard]] std::string read_file(const fs::path& path);

// Fake tools in one folder. Each call of a fake appends its argument vector to a log;
// it then runs an optional shell snippet, prints canned output and exits with a status.
class FakeTools {
public:
    explicit FakeTools(fs::path dir);
    // `behaviour` is sh code run with the tool's arguments in "$@" before the canned output.
    void add(const std::string& name, const std::string& output = "", int status = 0,
             const std::string& behaviour = "");
    [[nodiscard]] std::vector<std::vector<std::string>> calls(const std::string& name) const;
    [[nodiscard]] const fs::path& dir() const { return dir_; }
    // dir first, then the system folders (so sh, cat, ... stay reachable).
    [[nodiscard]] std::string path_variable() const;

private:
    fs::path dir_;
};

struct ProcessResult {
    int exit_status = -1;  // -1 when a signal ended it
    std::string out;
    std::string err;
};

// Changes to the environment of a child: a value of nullopt removes the variable.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// The current environment with `changes` applied, as "NAME=value" entries.
[[nodiscard]] std::vector<std::string> environment_with(const EnvChanges& changes);

// Pointers to the texts followed by the closing null pointer, as exec wants its argument
// and environment vectors; valid while `texts` lives unchanged.
[[nodiscard]] std::vector<char*> exec_vector(std::vector<std::string>& texts);

// Runs argv with the current environment changed by `env`, feeding `input` on standard
// input.
[[nodiscard]] ProcessResult run_program(const std::vector<std::string>& argv, const EnvChanges& env = {},
                                        const std::string& input = "");

// The sanitizer report in a child's standard error, from its first line on, when there is
// one. In sanitizer builds `run_program` fails the running test on it: a child that was
// expected to fail would otherwise hide a report behind its failing exit status.
[[nodiscard]] std::optional<std::string> sanitizer_report(std::string_view err);

// Single-quoted for sh, so any text stays one word.
[[nodiscard]] std::string shell_quote(std::string_view text);

// The program under test.
[[nodiscard]] std::string zarvo_executable();
[[nodiscard]] fs::path source_dir();

// A throw-away HOME with fake tools and a process table of its own (empty until the test
// adds entries: the machine's processes are never seen), and `invoke` through the real
// executable.
class OutsideFixture {
public:
    OutsideFixture();
    [[nodiscard]] const fs::path& home() const { return home_.path(); }
    [[nodiscard]] FakeTools& tools() { return tools_; }
    [[nodiscard]] FakeProcessTable& processes() { return processes_; }
    // Extra variables for every run (e.g. LOCALAPPDATA).
    EnvChanges env;
    [[nodiscard]] ProcessResult invoke(const std::string& command, const std::optional<std::string>& args = {},
                                       const std::string& input = "");
    // Runs the sh `script` with the environment of `invoke` and "$ZARVO" naming the program,
    // in a process namespace with a /proc of its own, which the program reads instead of the
    // fake table: the processes the script starts are the only ones the program sees, and no other test on the machine sees them. None when
    // the machine allows no such namespace (`unshare` as an unprivileged user).
    [[nodiscard]] std::optional<ProcessResult> run_isolated(const std::string& script);

private:
    [[nodiscard]] std::map<std::string, std::optional<std::string>> run_environment() const;
    TempDir home_;
    TempDir tools_dir_;
    FakeTools tools_;
    TempDir proc_dir_;
    FakeProcessTable processes_;
};

}  // namespace testing_support
