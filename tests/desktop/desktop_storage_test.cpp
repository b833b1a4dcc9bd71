// The page's local storage: kept across restarts in the user's data folder, including a
// value written just before exit_app; and the origin override of --api-origin.
#include <gtest/gtest.h>

#include "tests/desktop/support/app_under_test.hpp"

namespace {

using namespace shell_testing;

TEST(DesktopStorage, AValueWrittenJustBeforeExitAppSurvivesARestart) {
    auto session = DesktopSession::start({});
    ASSERT_TRUE(session) << session.error();
    {
        auto first = AppUnderTest::start(**session);
        ASSERT_TRUE(first) << first.error() << "\n" << (*session)->logs();
        // The process may end before WebDriver hears back: only the exit status counts.
        (void)((*first)->page().execute(R"JS(
            localStorage.setItem('velorium_locale', 'en-US');
            localStorage.setItem('zarvo_test_last_write', 'written right before exit');
            window.__ZARVO_BRIDGE__.invoke('exit_app');
            return true;
        )JS"));
        EXPECT_EQ((*first)->process().wait_for_exit(15s), 0);
        (*first)->detach();
    }
    EXPECT_TRUE(fs::is_directory((*session)->home() / ".local/share/rez.uvezozu.zevozir"));

    auto second = AppUnderTest::start(**session);
    ASSERT_TRUE(second) << second.error() << "\n" << (*session)->logs();
    auto stored = (*second)->page().execute(
        "return [localStorage.getItem('velorium_locale'), localStorage.getItem('zarvo_test_last_write')];");
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, Json::array({"en-US", "written right before exit"}));
}

TEST(DesktopStorage, ApiOriginOptionIsInStorageBeforeEveryLoadOfThePage) {
    auto session = DesktopSession::start({});
    ASSERT_TRUE(session) << session.error();
    auto app = AppUnderTest::start(**session, {"--api-origin", "http://127.0.0.1:8787/"});
    ASSERT_TRUE(app) << app.error() << "\n" << (*session)->logs();
    auto& page = (*app)->page();
    EXPECT_EQ(page.execute("return localStorage.getItem('velorium_custom_api_base');").value_or(Json()),
              "http://127.0.0.1:8787");

    // Changed by the page, it is set again when the page loads anew.
    ASSERT_TRUE(page.execute("localStorage.setItem('velorium_custom_api_base', 'https://other.example'); location.reload(); return true;"));
    EXPECT_TRUE(wait_until(
        [&] {
            auto value = page.execute("return document.readyState === 'complete' && localStorage.getItem('velorium_custom_api_base');");
            return value && *value == "http://127.0.0.1:8787";
        },
        15s));
}

}  // namespace
