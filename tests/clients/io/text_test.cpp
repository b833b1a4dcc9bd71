// UTF-8 repair, trimming and line splitting of tool output.
#include <gtest/gtest.h>

#include "clients/io/text.hpp"

namespace {

struct LossyCase {
    std::string input;
    std::string expected;
};

TEST(Utf8Lossy, ReplacesEachInvalidSequenceOnce) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<LossyCase> cases = {
        {"plain ascii", "plain ascii"},
        {"中文路径", "中文路径"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\xC3", fffd},                        // truncated two-byte sequence
        {"\xE4\xB8", fffd},                    // truncated three-byte sequence: one replacement
        {"\xED\xA0\x80", fffd + fffd + fffd},  // surrogate: each byte replaced
        {"\xC0\xAF", fffd + fffd},             // overlong encoding
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(clients::utf8_lossy(c.input), c.expected) << c.input;
}

TEST(Trim, RemovesAsciiAndUnicodeSpaceAtBothEnds) {
    EXPECT_EQ(clients::trim("  /a b/c \t\r"), "/a b/c");
    EXPECT_EQ(clients::trim("\xE3\x80\x80x\xC2\xA0"), "x");
    EXPECT_EQ(clients::trim("   "), "");
    EXPECT_EQ(clients::trim("中"), "中");  // a CJK byte sequence is not mistaken for space
}

TEST(TrimmedLines, SplitsAtLineFeedsAndDropsCarriageReturns) {
    EXPECT_EQ(clients::trimmed_lines("COMM\r\n  /usr/bin/a \n\n b\n"),
              (std::vector<std::string>{"COMM", "/usr/bin/a", "", "b"}));
    EXPECT_TRUE(clients::trimmed_lines("").empty());
}

}  // namespace
