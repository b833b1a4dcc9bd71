// The Codex quick switch: reading the record from the page, reading config.toml, and
// saving into missing, present and broken files, through the command table as the page
// calls it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/commands/command_table.hpp"
#include "clients/codex/codex_state.hpp"
#include "clients/io/toml_writer.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using clients::codex_state::CodexQuickConfig;
using namespace testing_support;

// One row of the table below: the text is parsed, given to from_json_value and then held against
// either the expected record or the error.
struct RecordCase {
    std::string json;
    std::optional<CodexQuickConfig> expected;  // nullopt: refused
    // A part of the error text, looked up only in refused rows. Accepted rows leave it empty and
    // it is not read for them.
    std::string error_part;
};

TEST(CodexQuickConfigRecord, ObjectAndArrayFormsWithWholeSigned64BitLimits) {
    const std::vector<RecordCase> cases = {
        {R"({"context_window_1m": true, "auto_compact_limit": 900000})", CodexQuickConfig{true, 900000}, ""},
        {R"({"auto_compact_limit": -5, "context_window_1m": false, "other": 1})", CodexQuickConfig{false, -5}, ""},
        {R"([false, 500000])", CodexQuickConfig{false, 500000}, ""},
        {R"([true, 9223372036854775807])", CodexQuickConfig{true, INT64_MAX}, ""},
        {R"([true, -9223372036854775808])", CodexQuickConfig{true, INT64_MIN}, ""},
        {R"({"context_window_1m": true})", std::nullopt, "missing field `auto_compact_limit`"},
        {R"({"auto_compact_limit": 1})", std::nullopt, "missing field `context_window_1m`"},
        {R"({"context_window_1m": true, "auto_compact_limit": 900000.5})", std::nullopt, "fractional"},
        {R"({"context_window_1m": true, "auto_compact_limit": 900000.0})", std::nullopt, "fractional"},
        {R"([true, 9223372036854775808])", std::nullopt, "signed 64-bit"},
        {R"([true, "900000"])", std::nullopt, "whole number"},
        {R"({"context_window_1m": 1, "auto_compact_limit": 900000})", std::nullopt, "boolean"},
        {R"({"context_window_1m": true, "auto_compact_limit": null})", std::nullopt, "whole number"},
        {R"([true])", std::nullopt, "2 elements"},
        {R"([true, 1, 2])", std::nullopt, "2 elements"},
        {R"("on")", std::nullopt, "object or an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // parse throws on malformed text, so each row has to be valid JSON. What is tested is the
        // shape and the types of the record, not JSON syntax.
        auto read = CodexQuickConfig::from_json_value(nlohmann::json::parse(c.json));
        if (c.expected) {
            // The assertion has to come before the dereference in the next line, as an empty
            // result has no record to compare.
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_EQ(*read, *c.expected);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
        }
    }
}

// Each test runs against its own empty home folder, because HOME points there for as long as the
// fixture lives. Tests reach the code through the command table and check the outcome on disk.
class QuickConfigTest : public ::testing::Test {
protected:
    // Only builds the path. Neither the folder nor the file is created here, so tests can check
    // which of them a command made.
    [[nodiscard]] fs::path config_path() const { return home_.path() / ".codex" / "config.toml"; }

    // Arguments are given as JSON text, the default being an empty object. Each call gets a fresh
    // context, so nothing passes from one call to the next through it.
    app::CallOutcome call(std::string_view command, const std::string& args = "{}") {
        app::CommandContext context;
        return app::dispatch(command, nlohmann::json::parse(args), context);
    }

    // The reply of load_codex_quick_config as the page receives it.
    std::string load_reply() {
        // A helper that returns a value cannot use ASSERT, so a wrong outcome is recorded and the
        // text is still returned. Callers compare that text exactly, which also fixes the order of
        // the keys in the reply.
        auto outcome = call("load_codex_quick_config");
        EXPECT_EQ(outcome.kind, app::CallOutcome::Kind::Replied) << outcome.message;
        return app::reply_text(outcome.reply);
    }

    // The limit sent is always 123, a number no test expects to find in the file. If it turned up
    // in config.toml, the sent value would have been used in place of 900000.
    app::CallOutcome save(bool on) {
        return call("save_codex_quick_config", std::string(R"({"config": {"context_window_1m": )") +
                                                   (on ? "true" : "false") + R"(, "auto_compact_limit": 123}})");
    }

    // Throws where it cannot assert, and the test framework reports the exception as a failure of
    // the calling test.
    toml::table saved_table() {
        auto table = clients::toml_writer::parse(read_file(config_path()));
        if (!table) throw std::runtime_error("config.toml is not TOML");
        return *table;
    }

    // Declared before the environment guard that reads its path, since members are built in this
    // order. Destruction runs in reverse, so HOME is restored before the folder object goes.
    TempDir home_;
    ScopedEnv home_env_{"HOME", home_.path().string()};
    ScopedEnv data_home_env_{"XDG_DATA_HOME", std::nullopt};  // snapshots stay in the throw-away home
};

// The switch reads as on from 1000000 upwards: 999999 is off and 2000000 is on. A string or a
// float does not count as a number here, so "1000000" and 1000000.0 both read as off, and a limit
// of the wrong type falls back to 900000. The two values are independent, as a limit of 500000 is
// reported with the switch off. In the broken file even the valid first line is not used.
TEST_F(QuickConfigTest, LoadReadsTheSwitchAndTheLimitFromConfigToml) {
    struct LoadCase {
        std::optional<std::string> file;  // nullopt: no config.toml
        std::string reply;
    };
    const std::vector<LoadCase> cases = {
        {std::nullopt, R"({"context_window_1m":false,"auto_compact_limit":900000})"},
        {"model_context_window = 1000000\n", R"({"context_window_1m":true,"auto_compact_limit":900000})"},
        {"model_context_window = 999999\n", R"({"context_window_1m":false,"auto_compact_limit":900000})"},
        {"model_context_window = 2000000\n", R"({"context_window_1m":true,"auto_compact_limit":900000})"},
        {"model_context_window = \"1000000\"\n", R"({"context_window_1m":false,"auto_compact_limit":900000})"},
        {"model_context_window = 1000000.0\n", R"({"context_window_1m":false,"auto_compact_limit":900000})"},
        {"model_auto_compact_token_limit = 500000\n", R"({"context_window_1m":false,"auto_compact_limit":500000})"},
        {"model_context_window = 1000000\nmodel_auto_compact_token_limit = 500000\n",
         R"({"context_window_1m":true,"auto_compact_limit":500000})"},
        {"model_auto_compact_token_limit = \"500000\"\n", R"({"context_window_1m":false,"auto_compact_limit":900000})"},
        {"model_context_window = 1000000\n[broken", R"({"context_window_1m":false,"auto_compact_limit":900000})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.value_or("<no file>"));
        std::error_code ignored;
        // Clears the file of the previous row, so that a row without a file tests just that
        // wherever it stands in the table.
        fs::remove(config_path(), ignored);
        if (c.file) write_file(config_path(), *c.file);
        EXPECT_EQ(load_reply(), c.reply);
        // In the first row nothing in the test has made the folder, so it is the load itself that
        // creates it.
        EXPECT_TRUE(fs::is_directory(home_.path() / ".codex"));
    }
}

TEST_F(QuickConfigTest, SavingOnIntoAMissingFileCreatesItWithTheTwoKeysOnly) {
    auto outcome = save(true);
    ASSERT_EQ(outcome.kind, app::CallOutcome::Kind::Replied) << outcome.message;
    EXPECT_EQ(app::reply_text(outcome.reply), "true");
    toml::table table = saved_table();
    EXPECT_EQ(table.size(), 2u);
    // value() gives an empty optional for a missing key or another type, and that never equals the
    // number. One comparison thus checks presence, type and value.
    EXPECT_EQ(table["model_context_window"].value<std::int64_t>(), 1000000);
    EXPECT_EQ(table["model_auto_compact_token_limit"].value<std::int64_t>(), 900000) << "the sent limit is ignored";
    struct stat info {};
    ASSERT_EQ(::stat(config_path().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. 0600 leaves reading and writing
    // to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "config.toml carries the gateway key";
    EXPECT_EQ(load_reply(), R"({"context_window_1m":true,"auto_compact_limit":900000})");
}

// Saving on overwrites both keys whatever they held, here a string and the number 1, and keeps the
// other settings, nested tables included.
TEST_F(QuickConfigTest, SavingKeepsTheUserSettingsAndNormalisesTheFile) {
    write_file(config_path(),
               "# my settings\nmodel = \"gpt-6-sol\"\nmodel_context_window = \"big\"\n"
               "model_auto_compact_token_limit = 1\n\n[model_providers.zarvo_ai]\nname = \"Zarvo AI\"\n");
    ASSERT_EQ(save(true).kind, app::CallOutcome::Kind::Replied);
    toml::table on = saved_table();
    EXPECT_EQ(on["model"].value<std::string>(), "gpt-6-sol");
    EXPECT_EQ(on["model_providers"]["zarvo_ai"]["name"].value<std::string>(), "Zarvo AI");
    EXPECT_EQ(on["model_context_window"].value<std::int64_t>(), 1000000);
    EXPECT_EQ(on["model_auto_compact_token_limit"].value<std::int64_t>(), 900000);
    // The comment is gone because the file is written anew from the parsed values, and comments
    // are not among them.
    EXPECT_EQ(read_file(config_path()).find("# my settings"), std::string::npos);

    // Switching off removes both keys instead of storing other values, so the next load reports
    // its defaults.
    ASSERT_EQ(save(false).kind, app::CallOutcome::Kind::Replied);
    toml::table off = saved_table();
    EXPECT_FALSE(off.contains("model_context_window"));
    EXPECT_FALSE(off.contains("model_auto_compact_token_limit"));
    EXPECT_EQ(off["model"].value<std::string>(), "gpt-6-sol");
    EXPECT_EQ(load_reply(), R"({"context_window_1m":false,"auto_compact_limit":900000})");

    // Off again with neither key present: still rewritten in the normalised form.
    write_file(config_path(), "model   =   'gpt-6-sol'   # chat model\n");
    ASSERT_EQ(save(false).kind, app::CallOutcome::Kind::Replied);
    EXPECT_EQ(read_file(config_path()), "model = \"gpt-6-sol\"\n");
}

// A save rewrites the whole file from what was parsed, so going on after a failed parse would lose
// the user's text. The refusal has to hold for both positions of the switch.
TEST_F(QuickConfigTest, SavingRefusesToReplaceAFileItCannotReadOrParse) {
    const std::string broken = "model = \"gpt-6-sol\"\n[model_providers\nthis is = not toml\n";
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        write_file(config_path(), broken);
        auto outcome = save(on);
        ASSERT_EQ(outcome.kind, app::CallOutcome::Kind::Rejected);
        EXPECT_EQ(outcome.message, "config.toml 不是有效的 TOML，为保护现有设置未做任何修改");
        EXPECT_EQ(read_file(config_path()), broken);
    }

    // A config.toml that cannot be read at all (here: a folder in its place).
    fs::remove(config_path());
    // A folder at this path makes reading fail for any user, whereas removed permission bits would
    // not stop root.
    fs::create_directories(config_path());
    auto unreadable = save(true);
    ASSERT_EQ(unreadable.kind, app::CallOutcome::Kind::Rejected);
    // Only the fixed start of the message is compared, as the reason for the failure follows the
    // colon.
    EXPECT_TRUE(unreadable.message.starts_with("读取 config.toml 失败，未做任何修改: ")) << unreadable.message;
    EXPECT_TRUE(fs::is_directory(config_path()));
    EXPECT_TRUE(fs::is_empty(config_path()));
}

// These calls end as BadArguments, not as Rejected, because the record is turned down before the
// save touches the file. The rows are a missing config, a missing limit, a fractional limit and a
// null config.
TEST_F(QuickConfigTest, BridgeRejectsAnIncompleteOrFractionalRecordAndWritesNothing) {
    for (const std::string args :
         {R"({})", R"({"config": {"context_window_1m": true}})",
          R"({"config": {"context_window_1m": true, "auto_compact_limit": 900000.5}})", R"({"config": null})"}) {
        SCOPED_TRACE(args);
        auto outcome = call("save_codex_quick_config", args);
        EXPECT_EQ(outcome.kind, app::CallOutcome::Kind::BadArguments);
        EXPECT_NE(outcome.message.find("config"), std::string::npos) << outcome.message;
        EXPECT_FALSE(fs::exists(config_path()));
    }
    // The counterpart to the loop: the same command with a complete record does write the file, so
    // its absence above comes from the arguments.
    auto array_form = call("save_codex_quick_config", R"({"config": [true, 900000]})");
    EXPECT_EQ(array_form.kind, app::CallOutcome::Kind::Replied) << array_form.message;
    EXPECT_TRUE(fs::exists(config_path()));
}

}  // namespace
