// The test harness's own guard: a sanitizer report printed by a child the test runs is
// found, whatever the child's exit status, and ordinary error output is not mistaken for one.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_support.hpp"

namespace {

using testing_support::sanitizer_report;

TEST(SanitizerReport, FindsEachSanitizersReportFromItsFirstLine) {
    const struct {
        std::string err;
        std::optional<std::string> report;
    } cases[] = {
        {"", std::nullopt},
        {"error: the configuration file is not valid JSON\n", std::nullopt},
        {"warning: AddressSanitizer is mentioned, but nothing failed\n", std::nullopt},
        {"before\n==42==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n#0 main\n",
         "==42==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n#0 main\n"},
        {"==7==ERROR: LeakSanitizer: detected memory leaks\n", "==7==ERROR: LeakSanitizer: detected memory leaks\n"},
        {"out\nclients/text.cpp:12:5: runtime error: signed integer overflow\n",
         "clients/text.cpp:12:5: runtime error: signed integer overflow\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitizer_report(c.err), c.report) << c.err;
}

#ifdef ZARVO_SANITIZE
TEST(SanitizerReport, AChildsReportFailsTheTestEvenWhenTheChildWasExpectedToFail) {
    EXPECT_NONFATAL_FAILURE(
        {
            auto result = testing_support::run_program(
                {"/bin/sh", "-c", "echo '==9==ERROR: AddressSanitizer: stack-buffer-overflow' >&2; exit 1"});
            EXPECT_EQ(result.exit_status, 1);
        },
        "stack-buffer-overflow");
}
#endif

}  // namespace
