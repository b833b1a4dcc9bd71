// The status file between the running program and `zarvo-ai status`: the writer's side in
// process (a private folder and file, replaced whole, taken down only by its writer), and
// the command's outputs through the real executable, as a table of what the folder holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/status/status_file.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using app::status::PublishedStatus;
using app::status::QuotaClass;
using app::status::StatusFile;
using testing_support::run_program;
using testing_support::zarvo_executable;

// The tests publish through StatusFile in this process and inspect the folder and file on disk,
// then run the real executable against files they write themselves, and at last join both ends.
// What ties the two sides together is the writer's identity, a process id plus its start value,
// since an id alone can be reused. The test process poses as the running program by putting its
// own identity in the file. The environment variable XDG_RUNTIME_DIR points both sides at a
// temporary folder.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The id of a process that has ended and been reaped.
int ended_pid() {
    // The child leaves through _exit so that it runs none of the exit handlers inherited from the
    // test program. Waiting for it matters as well: an ended child that nobody has reaped still
    // holds its id in the process table.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Gives the two fields by which a reader recognises a living writer, taken for this test process,
// which is alive as long as the test runs.
nlohmann::json own_identity() {
    const auto self = app::status::living_process(static_cast<int>(::getpid()));
    EXPECT_TRUE(self);
    return {{"pid", self->pid}, {"started", self->started}};
}

// Only the temporary runtime folder exists at the start; folder() and file() merely name paths in
// it, so each test decides what is there beforehand.
class StatusFileTest : public ::testing::Test {
protected:
    testing_support::TempDir runtime;
    fs::path folder() const { return runtime.path() / "zarvo-ai"; }
    fs::path file() const { return folder() / "status.json"; }
};

TEST_F(StatusFileTest, PublishingMakesAPrivateFolderAndFileWithTheFiguresOnly) {
    testing_support::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    StatusFile status;
    ASSERT_TRUE(status.publish({{QuotaClass::Low, 12, "Pro · 5h 12% · 1h 5m"}, "Zarvo AI · Pro · 5 小时额度 12%"}));
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(file()), 0600u);
    auto written = nlohmann::json::parse(testing_support::read_file(file()));
    const auto self = own_identity();
    // Compares the whole object, so an additional field in the file fails the test too.
    EXPECT_EQ(written, (nlohmann::json{{"pid", self["pid"]}, {"started", self["started"]}, {"class", "low"},
                                       {"percentage", 12}, {"text", "Pro · 5h 12% · 1h 5m"},
                                       {"tooltip", "Zarvo AI · Pro · 5 小时额度 12%"}}));

    // A later status replaces the whole file; no temporary is left beside it.
    ASSERT_TRUE(status.publish({{QuotaClass::SignedOut, 0, ""}, "Zarvo AI"}));
    EXPECT_EQ(nlohmann::json::parse(testing_support::read_file(file()))["class"], "signed-out");
    // Counts every entry of the folder, which would reveal a leftover temporary file under
    // whatever name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);

    status.withdraw();
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(StatusFileTest, AnOpenFolderIsMadePrivateAndALinkInItsPlaceIsRefused) {
    testing_support::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    fs::create_directory(folder());
    // Set explicitly because the mode from create_directory depends on the umask. Publishing must
    // then narrow 0755 to 0700.
    fs::permissions(folder(), fs::perms(0755));
    StatusFile status;
    ASSERT_TRUE(status.publish({{QuotaClass::Ok, 80, "x"}, "t"}));
    EXPECT_EQ(mode_of(folder()), 0700u);
    status.withdraw();

    fs::remove_all(folder());
    testing_support::TempDir elsewhere;
    // Points the expected folder at another directory. Publishing must refuse it and write nothing
    // through the link, hence the check that elsewhere stays empty.
    fs::create_directory_symlink(elsewhere.path(), folder());
    auto refused = status.publish({{QuotaClass::Ok, 80, "x"}, "t"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), folder().string() + " is not a folder of this user");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(StatusFileTest, WithoutARuntimeFolderNothingIsWritten) {
    testing_support::ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    StatusFile status;
    auto refused = status.publish({{QuotaClass::Ok, 80, "x"}, "t"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "XDG_RUNTIME_DIR is not set");
}

TEST_F(StatusFileTest, AWriterLeavesAFileAnotherProcessTookOverAlone) {
    testing_support::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    {
        StatusFile status;
        ASSERT_TRUE(status.publish({{QuotaClass::Ok, 80, "x"}, "t"}));
        // Replaces the file with one naming process 1. When status goes out of scope it must
        // notice that the identity is no longer its own and leave the file in place.
        testing_support::write_file(file(), R"({"pid":1,"started":1,"class":"ok","percentage":9,"text":"y","tooltip":"t"})");
    }  // goes away here
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(StatusFileTest, TheCommandSaysWhatTheRunningProgramShowsOrWhyNothing) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> file;  // none: no file; a string: written as it is
        std::string line;
        nlohmann::json json;
        int exit_status;
    };
    // Adds this process's identity, so the command takes the file's writer to be running.
    const auto live = [](nlohmann::json fields) {
        fields.update(own_identity());
        return fields;
    };
    const nlohmann::json figures{{"class", "ok"}, {"percentage", 58}, {"text", "双模月度尊享订阅 · 5h 58% · 2h 13m"},
                                 {"tooltip", "Zarvo AI · 双模月度尊享订阅 · 5 小时额度 58% · 2h 13m 后刷新"}};
    const auto with_class = [&](const char* quota_class, int percentage) {
        auto fields = figures;
        fields["class"] = quota_class;
        fields["percentage"] = percentage;
        return live(fields);
    };
    // What --json should print for a running program: the four display fields, without pid and
    // started.
    const auto shown = [&](const char* quota_class, int percentage) {
        return nlohmann::json{{"text", figures["text"]}, {"tooltip", figures["tooltip"]}, {"class", quota_class},
                              {"percentage", percentage}};
    };
    // With no figures to show, the JSON keeps the same four fields, with the explanation as both
    // text and tooltip, so whoever reads it needs no special case.
    const auto missing = [](const std::string& line) {
        return nlohmann::json{{"text", line}, {"tooltip", line}, {"class", "signed-out"}, {"percentage", 0}};
    };
    auto reused = figures;
    reused.update(own_identity());
    // The id is alive but the start value is off by one, as when the system has given an ended
    // writer's id to a new process.
    reused["started"] = reused["started"].get<unsigned long long>() + 1;
    auto ended = figures;
    ended.update({{"pid", ended_pid()}, {"started", 1}});
    const std::string not_running = "Zarvo AI is not running";
    const std::string corrupt = "Zarvo AI status unavailable: " + file().string() + " is not a status file";

    // Exit status 0 means there are figures to show, even for critical and empty; signed out, not
    // running and an unreadable file all give 3. The signed-out case keeps the tooltip from the
    // file but replaces its empty text. A class that is not known makes a file corrupt even though
    // its JSON is well formed.
    const std::vector<Case> cases{
        {"ok", with_class("ok", 58), figures["text"], shown("ok", 58), 0},
        {"low", with_class("low", 19), figures["text"], shown("low", 19), 0},
        {"critical", with_class("critical", 4), figures["text"], shown("critical", 4), 0},
        {"empty", with_class("empty", 0), figures["text"], shown("empty", 0), 0},
        {"signed out", live({{"class", "signed-out"}, {"percentage", 0}, {"text", ""}, {"tooltip", "Zarvo AI - 极简"}}),
         "Zarvo AI: signed out",
         {{"text", "Zarvo AI: signed out"}, {"tooltip", "Zarvo AI - 极简"}, {"class", "signed-out"}, {"percentage", 0}}, 3},
        {"no file", std::nullopt, not_running, missing(not_running), 3},
        {"stale: its writer has ended", ended, not_running, missing(not_running), 3},
        {"stale: its id now names another process", reused, not_running, missing(not_running), 3},
        {"not a status file", nlohmann::json("{\"pid\":"), corrupt, missing(corrupt), 3},
        {"an unknown class", with_class("warning", 3), corrupt, missing(corrupt), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before; otherwise the "no file" case would find one.
        fs::remove_all(folder());
        // A JSON string stands for raw file content and is written without quoting, which is how
        // the cut-off text gets into the file; objects are serialized.
        if (c.file) testing_support::write_file(file(), c.file->is_string() ? c.file->get<std::string>() : c.file->dump());
        const testing_support::EnvChanges env{{"XDG_RUNTIME_DIR", runtime.path().string()}};
        const auto plain = run_program({zarvo_executable(), "status"}, env);
        EXPECT_EQ(plain.out, c.line + "\n");
        EXPECT_EQ(plain.err, "");
        EXPECT_EQ(plain.exit_status, c.exit_status);
        const auto json = run_program({zarvo_executable(), "status", "--json"}, env);
        // Parsing with exceptions off turns bad output into a discarded value, so the comparison
        // fails and prints the output instead of throwing out of the loop.
        EXPECT_EQ(nlohmann::json::parse(json.out, nullptr, false), c.json) << json.out;
        EXPECT_EQ(json.out.find('\n'), json.out.size() - 1) << "one line";
        EXPECT_EQ(json.exit_status, c.exit_status);
    }
}

TEST_F(StatusFileTest, TheCommandSaysSoWithoutARuntimeFolderAndRefusesUnknownOptions) {
    const std::string line = "Zarvo AI status unavailable: XDG_RUNTIME_DIR is not set";
    const auto plain = run_program({zarvo_executable(), "status"}, {{"XDG_RUNTIME_DIR", std::nullopt}});
    EXPECT_EQ(plain.out, line + "\n");
    EXPECT_EQ(plain.exit_status, 3);
    // An empty variable is treated like an unset one, and the reason still comes as JSON on
    // standard output.
    const auto json = run_program({zarvo_executable(), "status", "--json"}, {{"XDG_RUNTIME_DIR", ""}});
    EXPECT_EQ(nlohmann::json::parse(json.out, nullptr, false)["text"], line);
    EXPECT_EQ(json.exit_status, 3);

    const auto unknown = run_program({zarvo_executable(), "status", "--yaml"});
    // Wrong usage has its own exit status, 2, and writes only to standard error, so a script
    // reading the output never takes the usage line for a status.
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "usage: zarvo-ai status [--json]\n");
}

TEST_F(StatusFileTest, WhatTheWriterPublishedIsWhatTheCommandPrints) {
    testing_support::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    // No file is written by hand here, so this test fails if the writer and the command stop
    // agreeing on the format.
    StatusFile status;
    ASSERT_TRUE(status.publish({{QuotaClass::Critical, 3, "Pro · 5h 3% · 12m"}, "Zarvo AI · Pro"}));
    const auto json = run_program({zarvo_executable(), "status", "--json"});
    EXPECT_EQ(nlohmann::json::parse(json.out, nullptr, false),
              (nlohmann::json{{"text", "Pro · 5h 3% · 12m"}, {"tooltip", "Zarvo AI · Pro"}, {"class", "critical"}, {"percentage", 3}}));
    EXPECT_EQ(json.exit_status, 0);
    status.withdraw();
    // Once the file is withdrawn the command reports the program as not running, although this
    // process is still alive.
    EXPECT_EQ(run_program({zarvo_executable(), "status"}).out, "Zarvo AI is not running\n");
}

}  // namespace
