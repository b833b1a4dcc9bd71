// The desktop program's options: the API origin override and automation mode.
#include <gtest/gtest.h>

#include "app/shell/shell_options.hpp"
#include "tests/support/test_support.hpp"

namespace {

using shell::normalize_api_origin;

// Tables of inputs pin down how normalize_api_origin cleans or refuses an origin, and then how
// parse_shell_options applies it to the command line. The parse helper turns a list of words into
// the char pointers that the parser takes. Error texts are compared whole, so rewording a message
// means changing the tables too.
TEST(ApiOrigin, AcceptsHttpOriginsAndDropsOneTrailingSlash) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
        {"http://127.0.0.1:8787/", "http://127.0.0.1:8787"},
        {"https://api.example.com", "https://api.example.com"},
        {"HTTPS://Api.Example.com:8443/", "https://Api.Example.com:8443"},
        {"http://localhost", "http://localhost"},
        {"http://[::1]:8080", "http://[::1]:8080"},
    };
    for (const auto& [given, expected] : cases) {
        auto origin = normalize_api_origin(given);
        ASSERT_TRUE(origin) << given << ": " << origin.error();
        EXPECT_EQ(*origin, expected);
    }
}

TEST(ApiOrigin, RefusesAnythingButAnOrigin) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ftp://example.com", "the API origin must start with http:// or https://"},
        {"127.0.0.1:8787", "the API origin must start with http:// or https://"},
        {"javascript:alert(1)", "the API origin must start with http:// or https://"},
        {"http://", "the origin has no host"},
        {"http://example.com/api", "the API origin must not have a path, query or fragment"},
        {"http://example.com//", "the API origin must not have a path, query or fragment"},
        {"http://example.com?x=1", "the API origin must not have a path, query or fragment"},
        {"http://user@example.com", "the API origin must not hold a user name"},
        {"http://example.com:0", "the port must be a number from 1 to 65535"},
        {"http://example.com:65536", "the port must be a number from 1 to 65535"},
        {"http://example.com:", "the port must be a number from 1 to 65535"},
        {"http://exa mple.com", "the host may hold only letters, digits, '-' and '.'"},
        {"http://[::1", "the IPv6 address is not closed with ]"},
    };
    for (const auto& [given, message] : cases) {
        auto origin = normalize_api_origin(given);
        ASSERT_FALSE(origin) << given;
        EXPECT_EQ(origin.error(), message) << given;
    }
}

// Takes the words by value because the parser wants writable char pointers; they point into this
// copy, which lasts until the call has returned. No program name goes in front of the options.
std::expected<shell::ShellOptions, std::string> parse(std::vector<std::string> words) {
    std::vector<char*> args;
    for (auto& word : words) args.push_back(word.data());
    return shell::parse_shell_options(args);
}

TEST(ShellOptions, ReadsTheOriginAndAutomation) {
    // Removes the variable so that a value set in the developer's own shell cannot turn
    // report_load on.
    testing_support::ScopedEnv no_report("ZARVO_REPORT_LOAD", std::nullopt);
    auto none = parse({});
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->api_origin);
    EXPECT_FALSE(none->automation);
    EXPECT_FALSE(none->report_load);

    // The option's value may be the next word or follow an equals sign, and it is stored already
    // normalized, here without the trailing slash.
    auto spaced = parse({"--api-origin", "http://127.0.0.1:9000/"});
    ASSERT_TRUE(spaced) << spaced.error();
    EXPECT_EQ(spaced->api_origin, "http://127.0.0.1:9000");

    auto joined = parse({"--automation", "--api-origin=https://relay.example"});
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_EQ(joined->api_origin, "https://relay.example");
    EXPECT_TRUE(joined->automation);

    // report_load is switched by the environment alone; the list of words is empty.
    testing_support::ScopedEnv report("ZARVO_REPORT_LOAD", "1");
    EXPECT_TRUE(parse({})->report_load);
}

TEST(ShellOptions, ExplainsWhatIsWrong) {
    // A bad origin is reported as the option, the text as given, and then the message from
    // normalize_api_origin. A valid option in front does not hide an unknown one after it.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--api-origin"}, "--api-origin needs a URL, e.g. --api-origin http://127.0.0.1:8787"},
        {{"--api-origin", "relay"}, "--api-origin relay: the API origin must start with http:// or https://"},
        {{"--api-origin=http://x/y"}, "--api-origin http://x/y: the API origin must not have a path, query or fragment"},
        {{"--automation", "--verbose"}, "unknown option: --verbose (see zarvo-ai --help)"},
    };
    for (const auto& [words, message] : cases) {
        auto options = parse(words);
        ASSERT_FALSE(options) << words.front();
        EXPECT_EQ(options.error(), message);
    }
}

TEST(ShellOptions, TellsDesktopOptionsFromCliVerbs) {
    EXPECT_TRUE(shell::is_desktop_option("--automation"));
    EXPECT_TRUE(shell::is_desktop_option("--api-origin"));
    EXPECT_TRUE(shell::is_desktop_option("--api-origin=http://x"));
    // The name must end there or be followed by an equals sign; a shared prefix is not enough.
    EXPECT_FALSE(shell::is_desktop_option("--api-originx"));
    EXPECT_FALSE(shell::is_desktop_option("invoke"));
    // Leading dashes do not make a desktop option: --help is left to the command-line side.
    EXPECT_FALSE(shell::is_desktop_option("--help"));
}

}  // namespace
