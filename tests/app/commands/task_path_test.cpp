// The task path: a download in progress on it does not hold up the commands that follow,
// and its reply arrives when the download and the opening have finished.
#include <gtest/gtest.h>

#include <future>

#include "app/commands/command_table.hpp"
#include "app/commands/task_path.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using process_tests::Calls;
using process_tests::wait_for_calls;
using testing_support::FakeTools;
using testing_support::ScopedEnv;
using testing_support::TempDir;

TEST(TaskPath, DownloadInProgressDoesNotHoldUpOtherCommands) {
    TempDir home, tools_dir, keys;
    FakeTools tools(tools_dir.path());
    process_tests::add_fake_tools(tools);
    const fs::path served = keys.path() / "served";
    const fs::path release = keys.path() / "release";
    auto publisher = process_tests::make_key_pair(keys.path(), "publisher");
    process_tests::write_signed_image(publisher, served, "installer bytes");
    // curl blocks until the test releases it (bounded, so a failing test cannot hang).
    tools.add("curl", "", 0,
              "i=0; while [ ! -e '" + release.string() + "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
              "cp '" + served.string() + "' \"$3\"\n");
    fs::create_directories(home.path() / "Downloads");
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv path("PATH", tools.path_variable());
    ScopedEnv key("ZARVO_INSTALLER_PUBLIC_KEY", publisher.public_hex);
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);

    const app::CommandRow* download = app::find_command("download_and_run_installer");
    ASSERT_NE(download, nullptr);
    ASSERT_EQ(download->runs_on, app::RunsOn::TaskPool);
    auto pending = app::start_on_task_path(
        *download, {{"downloadUrl", "https://example.com/Zarvo.exe"}, {"fileName", "Zarvo.exe"}}, {});
    ASSERT_EQ(wait_for_calls(tools, "curl", 1).size(), 1u) << "the download never started";

    app::CommandContext context;
    auto other = app::dispatch("open_downloads_folder", nlohmann::json::object(), context);
    ASSERT_EQ(other.kind, app::CallOutcome::Kind::Replied) << other.message;
    EXPECT_EQ(other.reply, "已打开下载目录: " + (home.path() / "Downloads").string());
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the download finished before the other command: nothing was shown";

    testing_support::write_file(release, "");
    app::CallOutcome outcome = pending.get();
    const std::string image = (home.path() / "Downloads" / "Zarvo.dmg").string();
    ASSERT_EQ(outcome.kind, app::CallOutcome::Kind::Replied) << outcome.message;
    EXPECT_EQ(outcome.reply, "已成功打开安装镜像: " + image);
    const std::string opened_copy = (home.path() / ".cache" / "zarvo-ai" / "installers" / "Zarvo.dmg").string();
    EXPECT_EQ(wait_for_calls(tools, "xdg-open", 2),
              (Calls{{(home.path() / "Downloads").string()}, {opened_copy}}));
}

TEST(TaskPath, BadArgumentsOfATaskRowAreReportedLikeAnyOther) {
    const app::CommandRow* download = app::find_command("download_and_run_installer");
    ASSERT_NE(download, nullptr);
    auto outcome = app::start_on_task_path(*download, {{"downloadUrl", 5}}, {}).get();
    EXPECT_EQ(outcome.kind, app::CallOutcome::Kind::BadArguments);
}

}  // namespace
