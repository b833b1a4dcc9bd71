// Fixture base of the desktop tests: a fresh virtual desktop with the real program
// started on it, whose logs are printed when a test fails.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "tests/desktop/support/app_under_test.hpp"

namespace shell_testing {

class DesktopAppTest : public ::testing::Test {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE so a failed start ends the test.
    void start_app(const SessionOptions& options = {}) {
        auto started = DesktopSession::start(options);
        ASSERT_TRUE(started) << started.error();
        session = std::move(*started);
        auto app_started = AppUnderTest::start(*session);
        ASSERT_TRUE(app_started) << app_started.error() << "\n" << session->logs();
        app = std::move(*app_started);
    }
    void TearDown() override {
        if (HasFailure() && session) std::cerr << session->logs();
        app.reset();
    }

    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<AppUnderTest> app;
};

}  // namespace shell_testing
