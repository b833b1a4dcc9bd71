// The image-skill and Codex-state commands through the real executable, as the page's
// bridge reaches them: registration order, argument reading and reply shapes.
#include <gtest/gtest.h>

#include "app/commands/command_table.hpp"
#include "clients/io/sqlite_db.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Walks the whole table in its own order and keeps the rows whose names are expected, so unrelated
// commands may sit between them. A missing, repeated or swapped command makes the two vectors
// differ.
TEST(CodexSkillCommands, RegisteredInTheBridgeOrder) {
    const std::vector<std::string_view> expected = {"inject_image_skill",       "restore_image_skill",
                                                    "check_image_skill_status", "load_codex_quick_config",
                                                    "save_codex_quick_config",  "repair_codex_session_visibility"};
    std::vector<std::string_view> found;
    for (const auto& row : app::command_table()) {
        if (std::ranges::find(expected, row.name) != expected.end()) {
            found.push_back(row.name);
            EXPECT_EQ(row.runs_on, app::RunsOn::TaskPool) << row.name;
        }
    }
    EXPECT_EQ(found, expected);
}

// The steps share one home and build on each other: not installed, installed, removed, then two
// refused calls. Moving a step changes the answers after it.
TEST(CodexSkillCommands, SkillCommandsAnswerStepListsAndBooleans) {
    OutsideFixture outside;
    auto status = outside.invoke("check_image_skill_status", R"({"clientId": "hermes"})");
    EXPECT_EQ(status.exit_status, 0);
    EXPECT_EQ(status.out, "false\n");

    // The key comes on standard input, out of the process list.
    auto installed = outside.invoke(
        "inject_image_skill", "-",
        R"({"clientId": "hermes", "gatewayUrl": "https://gw.test/v1", "apiKey": "sk-1", "extra": true})");
    // The request's unknown "extra" field does not make the command fail. ASSERT stops here
    // because the later status and restore checks need the package on disk.
    ASSERT_EQ(installed.exit_status, 0) << installed.err;
    const std::string skill_dir = (outside.home() / ".hermes" / "skills" / "ai-image-generator").string();
    EXPECT_EQ(installed.out, "[\"已写入 Hermes 技能: " + skill_dir + "\"]\n");
    EXPECT_EQ(outside.invoke("check_image_skill_status", R"({"clientId": "hermes"})").out, "true\n");

    auto restored = outside.invoke("restore_image_skill", R"({"clientId": "hermes"})");
    EXPECT_EQ(restored.out, "[\"已移除 Hermes 技能\"]\n");

    // Client ids are compared with case: "hermes" was accepted above, "Hermes" is refused. Status
    // 1 stands for a command that failed, status 2 below for a request lacking a required field.
    auto unknown = outside.invoke("restore_image_skill", R"({"clientId": "Hermes"})");
    EXPECT_EQ(unknown.exit_status, 1);
    EXPECT_EQ(unknown.err, "不支持的客户端类型: Hermes\n");

    auto missing_key = outside.invoke("inject_image_skill", R"({"clientId": "hermes", "gatewayUrl": "x"})");
    EXPECT_EQ(missing_key.exit_status, 2);
    EXPECT_NE(missing_key.err.find("apiKey"), std::string::npos) << missing_key.err;
}

TEST(CodexSkillCommands, CodexStateCommandsAnswerTheirRecords) {
    OutsideFixture outside;
    EXPECT_EQ(outside.invoke("load_codex_quick_config").out,
              "{\"context_window_1m\":false,\"auto_compact_limit\":900000}\n");
    // Turns the wide window on and asks for a limit of 1; the load that follows answers 900000
    // again, so the small value does not come back.
    auto saved = outside.invoke("save_codex_quick_config",
                                R"({"config": {"context_window_1m": true, "auto_compact_limit": 1}})");
    EXPECT_EQ(saved.exit_status, 0) << saved.err;
    EXPECT_EQ(saved.out, "true\n");
    EXPECT_EQ(outside.invoke("load_codex_quick_config").out,
              "{\"context_window_1m\":true,\"auto_compact_limit\":900000}\n");

    {
        // The enclosing block ends the life of db before the command, a separate process, works on
        // the same file.
        auto db = clients::sqlite::Database::open(outside.home() / ".codex" / "state_5.sqlite",
                                                  clients::sqlite::Database::OpenMode::ReadWriteCreate,
                                                  std::chrono::milliseconds(0));
        ASSERT_TRUE(db.has_value());
        ASSERT_TRUE(
            db->execute("CREATE TABLE threads (id TEXT, model_provider TEXT);"
                        "INSERT INTO threads VALUES ('a', 'openai'), ('b', 'lm_studio')"));
    }
    // rows counts changed threads: one of the two already has the provider this brand stands for.
    auto repaired = outside.invoke("repair_codex_session_visibility", R"({"brandId": "LM Studio"})");
    EXPECT_EQ(repaired.exit_status, 0) << repaired.err;
    EXPECT_EQ(repaired.out,
              "{\"success\":true,\"message\":\"会话可见性校正完成：更新了 1 条数据库线程与 0 个历史会话文件\","
              "\"rows\":1,\"files\":0}\n");
    // After the first repair both threads share one provider, and a null brand selects a different
    // one, so both change and rows is 2.
    auto again = outside.invoke("repair_codex_session_visibility", R"({"brandId": null})");
    EXPECT_NE(again.out.find("\"rows\":2"), std::string::npos) << again.out;
}

}  // namespace
