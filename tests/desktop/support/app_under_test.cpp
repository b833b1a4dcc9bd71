// Start-up of the program under test and of its WebDriver session.
#include "tests/desktop/support/app_under_test.hpp"

#include "tests/desktop/support/x11_windows.hpp"

namespace shell_testing {

// Brings the program up in strict order: process, window, WebDriver, loaded page. Each stage needs
// the one before it, and the first failure is returned as text that tells which stage it was.
std::expected<std::unique_ptr<AppUnderTest>, std::string> AppUnderTest::start(const DesktopSession& session,
                                                                             const std::vector<std::string>& args,
                                                                             const std::string& program) {
    std::unique_ptr<AppUnderTest> app(new AppUnderTest());
    // Chosen before the launch because both sides need the same number: the program through its
    // environment, WebDriver when it attaches.
    const int inspector_port = free_loopback_port();
    std::vector<std::string> argv{program, "--automation"};
    argv.insert(argv.end(), args.begin(), args.end());
    Env env = session.env();
    env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(inspector_port);
    auto process = SpawnedProcess::start(argv, env, {session.log("zarvo-ai")});
    if (!process) return std::unexpected("zarvo-ai: " + process.error());
    app->process_ = std::move(*process);

    auto window = find_main_window(session, 30s);
    if (!window) return std::unexpected("the main window did not appear");
    app->window_ = *window;

    auto driver = WebDriverSession::attach(session, inspector_port);
    if (!driver) return std::unexpected(driver.error());
    app->driver_ = std::move(*driver);
    const bool loaded = wait_until(
        [&] {
            // The origin is checked as well as the ready state, since a blank first document can
            // also report "complete". A failed script counts as not loaded yet and is tried again.
            auto state = app->driver_->execute("return document.readyState + ' ' + location.origin;");
            return state && *state == "complete zarvo://app";
        },
        30s);
    if (!loaded) return std::unexpected("the page did not finish loading");
    return app;
}

}  // namespace shell_testing
