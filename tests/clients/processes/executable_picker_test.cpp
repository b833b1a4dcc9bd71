// The executable picker: from outside through `zarvo-ai invoke` with a fake zenity in a
// throw-away home, and in process without any picker on PATH.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "clients/processes/executable_picker.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace processes = clients::processes;
using process_tests::Calls;
using process_tests::ProcessFixture;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// Cancelling, blank output and a path that does not exist are ordinary answers, not errors: each
// exits with 0 and prints the JSON value null. Only an existing file comes back, as a quoted JSON
// string.
TEST(PickClientExecutable, AnswersTheChosenPathOrNull) {
    struct Case {
        const char* what;
        std::string output;  // "{home}" is replaced by the throw-away home
        int status;
        std::string reply;
    };
    const std::vector<Case> cases{
        {"chosen", "{home}/apps/Claude $(x).desktop\n", 0, "\"{home}/apps/Claude $(x).desktop\"\n"},
        {"cancelled", "", 1, "null\n"},
        {"blank output", "  \n", 0, "null\n"},
        {"path that does not exist", "{home}/apps/nothing\n", 0, "null\n"},
    };
    for (const auto& c : cases) {
        ProcessFixture fixture;
        auto fill = [&](std::string text) {
            // Each turn replaces one six-character marker and searches again from the start, which
            // ends because the home path itself holds no marker.
            for (auto at = text.find("{home}"); at != std::string::npos; at = text.find("{home}")) {
                text.replace(at, 6, fixture.home().string());
            }
            return text;
        };
        // The file is there in every case, so the null replies come from what the picker printed
        // and not from an empty home.
        write_file(fixture.home() / "apps" / "Claude $(x).desktop", "[Desktop Entry]\n");
        fixture.tools().add("zenity", fill(c.output), c.status);
        // A shell would act on these quotes and run the touch. The exact argument list below shows
        // that the name stays inside one title argument.
        const std::string name = "Claude \"桌面\" $(touch pwned)";
        auto result = fixture.invoke("pick_client_executable", nlohmann::json{{"clientName", name}}.dump());
        ASSERT_EQ(result.exit_status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, fill(c.reply)) << c.what;
        EXPECT_EQ(fixture.tools().calls("zenity"),
                  (Calls{{"--file-selection", "--title=请选择 " + name + " 的应用程序",
                          "--file-filter=应用程序 | *.desktop *.AppImage", "--file-filter=所有文件 | *"}}))
            << c.what;
        EXPECT_FALSE(fs::exists(fixture.home() / "pwned"));
    }
}

TEST(PickClientExecutableInProcess, MissingPickerIsAFailure) {
    TempDir empty_path;
    // With an empty folder as the whole PATH, starting the picker fails, and the system's own
    // reason must end the message.
    ScopedEnv path("PATH", empty_path.path().string());
    auto picked = processes::pick_client_executable("Claude");
    ASSERT_FALSE(picked);
    EXPECT_EQ(picked.error(), "打开系统文件选择框失败: No such file or directory");
}

}  // namespace
