// Injection from outside: build/zarvo-ai invoke inject_client_configuration - with the
// arguments on standard input, in a throw-away HOME.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::OutsideFixture;
using testing_support::ProcessResult;
using testing_support::read_file;

// The text is passed on unparsed, so a test can send input that is not an object, or that names
// the same member twice.
ProcessResult inject(OutsideFixture& fixture, const std::string& arguments) {
    return fixture.invoke("inject_client_configuration", "-", arguments);
}

// `models_member` is pasted as it stands just before the closing brace, so it must bring its own
// leading comma: `, "models": null` ends the text with `"brandName": "Zarvo AI", "models": null}`.
// The default "" leaves the member out altogether, which is not the same input as null.
std::string args_for(const std::string& client, const std::string& models_member = "") {
    return R"({"clientId": ")" + client +
           R"(", "gatewayUrl": "https://gw.example/v1", "apiKey": "sk-cli", "brandId": "zarvo-ai", "brandName": "Zarvo AI")" +
           models_member + "}";
}

TEST(InjectionCli, ABlankKeyIsRefusedWithNothingWritten) {
    struct Case {
        std::string command, client, key;
    };
    // Blank means more than empty: spaces, a tab and the ideographic space U+3000 count too. The
    // last row takes the other command, so both have to make the check.
    const std::vector<Case> cases = {
        {"inject_client_configuration", "codex", ""},
        {"inject_client_configuration", "claude", " \t "},
        {"inject_client_configuration", "openclaw", "\u3000"},
        {"inject_image_skill", "hermes", "  "},
    };
    for (const auto& c : cases) {
        OutsideFixture fixture;
        // Building the arguments with `json` escapes the tab in the key; pasted raw into a JSON
        // string it would be a syntax error and the run would fail for the wrong reason.
        auto result = fixture.invoke(c.command, "-",
                                     json{{"clientId", c.client}, {"gatewayUrl", "https://gw.example/v1"},
                                          {"apiKey", c.key}}.dump());
        EXPECT_NE(result.exit_status, 0) << c.command << " " << c.client;
        EXPECT_NE(result.err.find("API 密钥为空，未做任何修改"), std::string::npos) << c.client << ": " << result.err;
        // All four folders are looked for in each case, so writing into another client's folder
        // fails as well.
        for (const char* folder : {".codex", "Library", ".openclaw", ".hermes"}) {
            EXPECT_FALSE(fs::exists(fixture.home() / folder)) << c.client << " wrote " << folder;
        }
    }
}

TEST(InjectionCli, OpenClawFolderIsCreatedPrivate) {
    OutsideFixture fixture;
    auto result = inject(fixture, args_for("openclaw"));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // The mask drops the set-id and sticky bits and leaves the nine permission bits, which must be
    // exactly 0700: nothing for group or others.
    EXPECT_EQ(fs::status(fixture.home() / ".openclaw").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(InjectionCli, EveryClientAnswersItsStepLines) {
    struct Case {
        std::string client;
        size_t lines;
        std::string file;
    };
    // `lines` holds for a fresh home. Hermes, for one, reports a second line when a config.json is
    // already there. The ids clawbot and openclaw lead to the same file.
    const std::vector<Case> cases = {
        {"codex", 3, ".codex/config.toml"},
        {"claude", 1, "Library/Application Support/Claude/claude_desktop_config.json"},
        {"opencode", 4, ".config/opencode/opencode.jsonc"},
        {"hermes", 1, ".hermes/config.yaml"},
        {"clawbot", 3, ".openclaw/openclaw.json"},
        {"openclaw", 3, ".openclaw/openclaw.json"},
    };
    for (const auto& c : cases) {
        OutsideFixture fixture;
        // The list mixes the two accepted forms of a model: an object with `id` and `name`, and an
        // `[id, name]` pair whose name may be null.
        auto result = inject(fixture, args_for(c.client, R"(, "models": [{"id": "gpt-6-sol", "name": "Sol"}, ["b", null]])"));
        ASSERT_EQ(result.exit_status, 0) << c.client << ": " << result.err;
        json reply = json::parse(result.out);
        ASSERT_TRUE(reply.is_array());
        EXPECT_EQ(reply.size(), c.lines) << c.client;
        // This only shows that the key reached the client's file; the exact layout is compared in
        // injector_test.cpp for Codex and Claude.
        EXPECT_NE(read_file(fixture.home() / c.file).find("sk-cli"), std::string::npos) << c.client;
    }
}

TEST(InjectionCli, CodexFirstAndSecondRun) {
    OutsideFixture fixture;
    auto first = inject(fixture, args_for("codex"));
    ASSERT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(json::parse(first.out), json({"已生成 Codex 专属模型目录: zarvo_ai-model-catalog.json",
                                            "已配置 Codex config.toml 供应商 [zarvo_ai] (Zarvo AI) 与 API 模式",
                                            "已注入 Codex auth.json 凭据并清理 OAuth 登录循环标记"}));
    // The same fixture means the same home, so this run finds the three files of the first one and
    // must answer with the "no change" lines.
    auto second = inject(fixture, args_for("codex"));
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(json::parse(second.out), json({"无变化，跳过 Codex 专属模型目录: zarvo_ai-model-catalog.json",
                                             "无变化，跳过 Codex config.toml 供应商 [zarvo_ai] (Zarvo AI) 与 API 模式",
                                             "Codex auth.json 凭据无变化，跳过"}));
    // The first run had no config.toml to copy and the second rewrote nothing, so neither has a
    // reason to leave a backup.
    EXPECT_FALSE(fs::exists(fixture.home() / ".codex/config.toml.bak"));
}

TEST(InjectionCli, NullMissingAndEmptyModelsAllGiveTheFallbackList) {
    std::vector<std::string> catalogs;
    // The last case also carries a member the command does not know, which must be ignored and not
    // refused.
    for (const std::string member : {"", R"(, "models": null)", R"(, "models": [])", R"(, "models": null, "extra": 1)"}) {
        OutsideFixture fixture;
        auto result = inject(fixture, args_for("codex", member));
        ASSERT_EQ(result.exit_status, 0) << member << ": " << result.err;
        // Each case has its own home that goes away with the fixture, so the text is kept here for
        // comparison after the loop.
        catalogs.push_back(read_file(fixture.home() / ".codex/zarvo_ai-model-catalog.json"));
    }
    for (const auto& catalog : catalogs) EXPECT_EQ(catalog, catalogs.front());
    EXPECT_EQ(json::parse(catalogs.front())["models"].size(), 4u);
}

// Arguments the bridge cannot read are refused before anything runs.
TEST(InjectionCli, UnreadableArgumentsAreRefusedAndNothingIsWritten) {
    struct Case {
        std::string arguments;
        std::string mentioned;
    };
    // `mentioned` is a part of the message that points to the culprit. A repeated member is
    // refused even when its second value is null; a plain JSON parse would quietly keep one of the
    // two.
    const std::vector<Case> cases = {
        {args_for("codex", R"(, "models": [{"name": "no id"}])"), "models"},
        {args_for("codex", R"(, "models": [{"id": "a", "id": "b"}])"), "given twice"},
        {args_for("codex", R"(, "models": [{"id": "a", "name": "x", "name": null}])"), "given twice"},
        {args_for("codex", R"(, "models": ["gpt-6-sol"])"), "models"},
        {args_for("codex", R"(, "models": [["a"]])"), "models"},
        {args_for("codex", R"(, "models": "gpt-6-sol")"), "models"},
        {R"({"clientId": "codex", "gatewayUrl": 5, "apiKey": "k"})", "gatewayUrl"},
        {R"({"gatewayUrl": "g", "apiKey": "k"})", "clientId"},
        {R"({"clientId": "codex", "gatewayUrl": "g", "apiKey": "k", "brandId": 1})", "brandId"},
        {"[1]", "JSON object"},
    };
    for (const auto& c : cases) {
        OutsideFixture fixture;
        auto result = inject(fixture, c.arguments);
        // Status 2 stands for arguments that could not be read; a request that was read and then
        // turned down gives 1, as in the next test.
        EXPECT_EQ(result.exit_status, 2) << c.arguments;
        EXPECT_NE(result.err.find(c.mentioned), std::string::npos) << c.arguments << " -> " << result.err;
        // The home must be completely empty here: not even the program's own data folder may
        // appear, because the refusal comes before the injection starts.
        EXPECT_TRUE(fs::is_empty(fixture.home())) << c.arguments;
    }
}

TEST(InjectionCli, RejectionsCarryTheMessage) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Client ids are case-sensitive, so "OpenCode" is unknown although "opencode" works. The
    // second row gives one image model in each accepted form, so both must be recognised for the
    // plan to count as image-only.
    const std::vector<Case> cases = {
        {args_for("OpenCode"), "不支持的客户端类型: OpenCode"},
        {args_for("codex", R"(, "models": [{"id": "gpt-image-1"}, ["dall-e-3", "D"]])"),
         "当前套餐仅包含生图模型，禁止作为客户端主对话 Provider 注入，请切换到文本套餐"},
    };
    for (const auto& c : cases) {
        OutsideFixture fixture;
        auto result = inject(fixture, c.arguments);
        EXPECT_EQ(result.exit_status, 1) << c.arguments;
        // Compared whole, so an extra prefix or a second line on standard error fails.
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_TRUE(result.out.empty());
        // Only the program's own data folder (the client's lock) may appear; no client file.
        for (const auto& entry : fs::recursive_directory_iterator(fixture.home())) {
            EXPECT_TRUE(entry.path().string().starts_with((fixture.home() / ".local").string())) << entry.path();
        }
    }
}

}  // namespace
