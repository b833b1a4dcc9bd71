// The real zarvo-ai started on a test desktop for automation, with its main window found
// and a WebDriver session attached to its page.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/support/desktop_session.hpp"
#include "tests/desktop/support/webdriver.hpp"

namespace shell_testing {

class AppUnderTest {
public:
    // Starts the program (this build's, unless another is named, e.g. an older build for a
    // measurement) with `--automation` and `args`, waits for its window and its loaded
    // page, and attaches WebDriver.
    [[nodiscard]] static std::expected<std::unique_ptr<AppUnderTest>, std::string> start(
        const DesktopSession& session, const std::vector<std::string>& args = {},
        const std::string& program = ZARVO_EXECUTABLE);

    [[nodiscard]] SpawnedProcess& process() { return process_; }
    [[nodiscard]] const std::string& window() const { return window_; }
    [[nodiscard]] WebDriverSession& page() { return *driver_; }

    // Drops the WebDriver session (for a program that is about to end).
    void detach() { driver_.reset(); }

private:
    AppUnderTest() = default;
    SpawnedProcess process_;
    std::string window_;
    std::unique_ptr<WebDriverSession> driver_;
};

}  // namespace shell_testing
