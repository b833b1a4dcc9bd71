// The OpenCode, Hermes and ClawBot / OpenClaw injectors, each in a throw-away home with
// small fixture files.
#include "clients/injection/injector_agents.hpp"

#include <gtest/gtest.h>

#include "clients/injection/injector.hpp"
#include "clients/io/json_form.hpp"
#include "tests/support/injection_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using clients::InjectedModelItem;
using clients::injector_agents::StepList;
using nlohmann::json;
using testing_support::expect_steps;
using testing_support::InjectionHome;
using testing_support::permission_bits;
using testing_support::read_file;
using testing_support::write_file;

// The order is deliberate: b-model comes first and so becomes the default model, although a-model
// sorts before it. The missing name of a-model makes the injectors fall back to its id.
const std::vector<InjectedModelItem> kPlan = {{"b-model", "B Model"}, {"a-model", std::nullopt}};

// Parses strictly and throws on comments or trailing commas, so each use also shows that the
// injector left plain JSON behind.
json read_json(const fs::path& path) { return json::parse(read_file(path)); }

// ---- OpenCode ----

std::expected<StepList, std::string> run_opencode(std::optional<std::string> brand_id = "zarvo-ai",
                                                  std::string api_key = "sk-abcdefghijklmnopqrst") {
    // Only the brand and the key vary between tests. The brand id zarvo-ai turns up in the written
    // files as zarvo_ai.
    return clients::injector_agents::inject_opencode("https://gw.example/v1", api_key, brand_id, "Zarvo AI", kPlan);
}

// The session value is "opencode-sess-" followed by the first 16 characters of the key:
// "sk-abcdefghijklmnopqrst" is cut to "sk-abcdefghijklm". The list is compared whole, so the order
// of the steps counts as well.
const StepList kOpenCodeSteps = {"已写入专属 Zarvo AI 凭据并清洗 OAuth 缓存",
                                 "已注册 Zarvo AI 专属供应商及套餐动态模型列表 (2 个) -> https://gw.example/v1",
                                 "已注入 Prompt Cache 亲和锁定标头: opencode-sess-sk-abcdefghijklm",
                                 "默认主模型已配置为 zarvo_ai/b-model"};

// The entry expected for one provider. Models are an object keyed by id, with the id standing in
// for a missing name, and three headers carry the same session value.
const char* const kOpenCodeProviderEntry = R"({
  "models": {"a-model": {"name": "a-model"}, "b-model": {"name": "B Model"}},
  "name": "Zarvo AI",
  "npm": "@ai-sdk/openai-compatible",
  "options": {
    "apiKey": "sk-abcdefghijklmnopqrst",
    "baseURL": "https://gw.example/v1",
    "headers": {"Session-Id": "opencode-sess-sk-abcdefghijklm", "X-Affinity-Key": "opencode-sess-sk-abcdefghijklm",
                "X-Session-ID": "opencode-sess-sk-abcdefghijklm"},
    "setCacheKey": true
  }
})";

TEST(OpenCodeInjection, FirstRunOnACleanMachine) {
    InjectionHome home;
    EXPECT_EQ(expect_steps(run_opencode()), kOpenCodeSteps);
    // The whole list of files is compared, so a stray file or a backup made without an old file to
    // save would fail here.
    EXPECT_EQ(home.files(), (std::vector<std::string>{".config/opencode/opencode.jsonc", ".local/share/opencode/auth.json",
                                                      ".opencode/config.json"}));
    const json credential = {{"type", "api"}, {"key", "sk-abcdefghijklmnopqrst"}};
    EXPECT_EQ(read_json(home / ".local/share/opencode/auth.json"),
              json({{"zarvo_ai", credential}, {"velorium", credential}, {"openai", credential}}));

    // Kept as text because comparing parsed JSON ignores the order of members, and here $schema
    // and model are expected at the top.
    const std::string main_text = read_file(home / ".config/opencode/opencode.jsonc");
    EXPECT_TRUE(main_text.starts_with("{\n  \"$schema\": \"https://opencode.ai/config.json\",\n  \"model\": "))
        << main_text;
    json entry = json::parse(kOpenCodeProviderEntry);
    // The openai entry is the same as the others except that it has no name.
    json openai_entry = entry;
    openai_entry.erase("name");
    EXPECT_EQ(json::parse(main_text), json({{"$schema", "https://opencode.ai/config.json"},
                                            {"model", "zarvo_ai/b-model"},
                                            {"provider", {{"zarvo_ai", entry}, {"velorium", entry}, {"openai", openai_entry}}}}));
    // Searches the text for two neighbouring headers, as only the text shows their order.
    EXPECT_TRUE(main_text.find("\"Session-Id\": \"opencode-sess-sk-abcdefghijklm\",\n          \"X-Affinity-Key\"") !=
                std::string::npos)
        << "headers in key order";

    // This file uses the bare model id, without the provider in front as in the main file, and
    // lists the models as an array in the plan's order.
    EXPECT_EQ(read_json(home / ".opencode/config.json"), json::parse(R"({
      "active_provider": "zarvo_ai",
      "api_base_url": "https://gw.example/v1",
      "api_key": "sk-abcdefghijklmnopqrst",
      "custom_headers": {"Session-Id": "opencode-sess-sk-abcdefghijklm", "X-Affinity-Key": "opencode-sess-sk-abcdefghijklm",
                         "X-Session-ID": "opencode-sess-sk-abcdefghijklm"},
      "model": "b-model",
      "providers": {"zarvo_ai": {"api_key": "sk-abcdefghijklmnopqrst", "base_url": "https://gw.example/v1",
                                 "models": ["b-model", "a-model"], "name": "Zarvo AI"}}
    })"));
    // These files hold the API key, so only the owner may read or write them.
    for (const auto& file : home.files()) EXPECT_EQ(permission_bits(home / file), 0600u) << file;
}

TEST(OpenCodeInjection, CredentialTargets) {
    InjectionHome home;
    // Seeds one of the places where credentials may lie, with an OAuth login that must be replaced
    // and a foreign provider that must stay.
    write_file(home / ".opencode/auth.json",
               R"({"openai": {"type": "oauth", "refresh": "r"}, "anthropic": {"type": "api", "key": "a"}})");
    expect_steps(run_opencode());
    EXPECT_FALSE(fs::exists(home / ".config/opencode/auth.json")) << "a missing secondary file is not created";
    json updated = read_json(home / ".opencode/auth.json");
    // Compares the entry whole: the old refresh member must be gone, not merged into the new
    // credential.
    EXPECT_EQ(updated["openai"], json({{"type", "api"}, {"key", "sk-abcdefghijklmnopqrst"}}));
    EXPECT_EQ(updated["anthropic"], json({{"type", "api"}, {"key", "a"}}));
    // The four are the foreign anthropic entry plus zarvo_ai, velorium and openai.
    EXPECT_EQ(updated.size(), 4u);
    EXPECT_TRUE(fs::exists(home / ".opencode/auth.json.bak"));
    // This file did not exist either but is created, unlike the secondary one above.
    EXPECT_TRUE(fs::exists(home / ".local/share/opencode/auth.json"));
}

TEST(OpenCodeInjection, MainFileChoice) {
    // A starting state of the config folder, the file that must receive the settings, and the
    // files that must stay as they were.
    struct Case {
        std::vector<std::string> present;
        std::string updated;
        std::vector<std::string> untouched;
    };
    // The rows give the rule: a .jsonc file is used if present, otherwise an existing .json file,
    // and with neither a new .jsonc is made.
    const std::vector<Case> cases = {
        {{}, "opencode.jsonc", {}},
        {{"opencode.json"}, "opencode.json", {}},
        {{"opencode.json", "opencode.jsonc"}, "opencode.jsonc", {"opencode.json"}},
    };
    for (const auto& c : cases) {
        // A fresh home for each row, so files written for an earlier row cannot affect the choice.
        InjectionHome home;
        for (const auto& name : c.present) write_file(home / (".config/opencode/" + name), "{\"mine\": 1}");
        expect_steps(run_opencode());
        EXPECT_EQ(read_json(home / (".config/opencode/" + c.updated))["model"], "zarvo_ai/b-model") << c.updated;
        for (const auto& name : c.untouched) EXPECT_EQ(read_file(home / (".config/opencode/" + name)), "{\"mine\": 1}");
        // With only opencode.json present, a new .jsonc beside it would take precedence on the
        // next run, so none may appear.
        if (c.updated == "opencode.json") {
            EXPECT_FALSE(fs::exists(home / ".config/opencode/opencode.jsonc"));
        }
    }
}

TEST(OpenCodeInjection, ForeignMembersSurviveAndOwnedOnesAreReplaced) {
    InjectionHome home;
    // The comment line makes this more than plain JSON. It must still be read with its contents,
    // not treated as broken and started afresh.
    const std::string old_text =
        "{\n"
        "  // my OpenCode settings\n"
        "  \"$schema\": \"https://example.com/my-schema.json\",\n"
        "  \"model\": \"anthropic/claude\",\n"
        "  \"theme\": \"tokyonight\",\n"
        "  \"provider\": {\n"
        "    \"anthropic\": {\"options\": {\"apiKey\": \"a\"}},\n"
        "    \"zarvo_ai\": {\"user_member\": \"replaced whole\"}\n"
        "  }\n"
        "}\n";
    write_file(home / ".config/opencode/opencode.jsonc", old_text);
    expect_steps(run_opencode());
    json config = read_json(home / ".config/opencode/opencode.jsonc");
    // The user's schema address stays: the default is filled in only when there is none. The model
    // is replaced in any case.
    EXPECT_EQ(config["$schema"], "https://example.com/my-schema.json");
    EXPECT_EQ(config["model"], "zarvo_ai/b-model");
    EXPECT_EQ(config["theme"], "tokyonight");
    EXPECT_EQ(config["provider"]["anthropic"], json::parse(R"({"options": {"apiKey": "a"}})"));
    // The provider's own entry is replaced as a whole, so user_member does not survive, while the
    // anthropic entry beside it does.
    EXPECT_EQ(config["provider"]["zarvo_ai"], json::parse(kOpenCodeProviderEntry));
    EXPECT_EQ(read_file(home / ".config/opencode/opencode.jsonc.bak"), old_text);
    // Comments are lost when the file is written again; the backup checked above is where they
    // remain.
    EXPECT_EQ(read_file(home / ".config/opencode/opencode.jsonc").find("// my OpenCode"), std::string::npos);
}

TEST(OpenCodeInjection, BrokenAndWrongTypedFiles) {
    // A provider of the wrong type, a trailing comma, and a file with nothing but a comment. The
    // same text serves as main file and as credential file.
    const std::vector<std::string> texts = {"{\"provider\": \"x\"}", "{\"a\": 1,}", "{ /* c */ }"};
    for (const auto& text : texts) {
        InjectionHome home;
        write_file(home / ".config/opencode/opencode.jsonc", text);
        write_file(home / ".local/share/opencode/auth.json", text);
        expect_steps(run_opencode());
        json config = read_json(home / ".config/opencode/opencode.jsonc");
        EXPECT_EQ(config["$schema"], "https://opencode.ai/config.json") << text;
        // Three entries mean that even a provider given as a string was replaced by an object that
        // can hold them.
        EXPECT_EQ(config["provider"].size(), 3u) << text;
        json credentials = read_json(home / ".local/share/opencode/auth.json");
        for (const char* name : {"zarvo_ai", "velorium", "openai"}) {
            EXPECT_EQ(credentials[name]["type"], "api") << text;
        }
    }
}

// With the velorium brand there is no zarvo_ai entry, which leaves two providers instead of three.
// A key of blanks cannot name a session, so the value ends in "default".
TEST(OpenCodeInjection, VeloriumBrandAndBlankKey) {
    InjectionHome home;
    auto steps = expect_steps(run_opencode("velorium", "   "));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[2], "已注入 Prompt Cache 亲和锁定标头: opencode-sess-default");
    json providers = read_json(home / ".config/opencode/opencode.jsonc")["provider"];
    EXPECT_EQ(providers.size(), 2u);
    EXPECT_EQ(providers["velorium"]["options"]["headers"]["X-Session-ID"], "opencode-sess-default");
    EXPECT_FALSE(providers["openai"].contains("name"));
}

TEST(OpenCodeInjection, OlderStyleFileFailureIsIgnored) {
    InjectionHome home;
    // A plain file of this name makes it impossible to create the folder. The steps must still
    // match a full run, because the older-style file is optional.
    write_file(home / ".opencode", "a file where the folder should be");
    EXPECT_EQ(expect_steps(run_opencode()), kOpenCodeSteps);
}

TEST(OpenCodeInjection, CredentialFolderThatCannotBeCreated) {
    InjectionHome home;
    // Here the blocked folder is the one for credentials, and this failure does end the injection
    // with an error.
    write_file(home / ".local/share", "a file in the way");
    auto result = run_opencode();
    ASSERT_FALSE(result);
    // The system's own text for ENOTDIR is looked up instead of written out, since its wording
    // depends on the platform.
    EXPECT_EQ(result.error(), "创建目录失败: " + std::system_category().message(ENOTDIR));
}

// ---- Hermes ----

std::expected<StepList, std::string> run_hermes(std::string api_key = "sk-one",
                                                std::optional<std::string> brand_name = "Zarvo AI",
                                                std::string gateway = "https://gw.example/v1") {
    // The brand id is fixed, so the provider is zarvo_ai in each Hermes test; only the key, the
    // shown name and the gateway vary.
    return clients::injector_agents::inject_hermes(gateway, api_key, "zarvo-ai", brand_name, kPlan);
}

TEST(HermesInjection, FirstRunWritesOnlyTheYamlFile) {
    InjectionHome home;
    EXPECT_EQ(expect_steps(run_hermes()),
              StepList{"已更新 Hermes YAML 配置文件 (Zarvo AI 供应商，模型 b-model): " + (home / ".hermes/config.yaml").string()});
    // The JSON variants are not created on a clean machine; they are written only where one exists
    // already.
    EXPECT_EQ(home.files(), std::vector<std::string>{".hermes/config.yaml"});
    // Compared as exact text: the YAML members come in a fixed order, not sorted, and each value
    // is in double quotes.
    EXPECT_EQ(read_file(home / ".hermes/config.yaml"),
              "base_url: \"https://gw.example/v1\"\n"
              "api_key: \"sk-one\"\n"
              "provider: \"zarvo_ai\"\n"
              "provider_name: \"Zarvo AI\"\n"
              "model: \"b-model\"\n");
    EXPECT_EQ(permission_bits(home / ".hermes/config.yaml"), 0600u);
}

TEST(HermesInjection, ExistingJsonVariantsAreRewrittenWhole) {
    InjectionHome home;
    // Points the variable into the throw-away home, so the injector finds the second JSON file
    // there and not in a real folder.
    testing_support::ScopedEnv app_data("LOCALAPPDATA", (home / "appdata").string());
    write_file(home / ".hermes/config.yaml", "other: setting\n");
    write_file(home / ".hermes/config.json", R"({"base_url": "old", "extra": true})");
    // Content that does not parse must not stop the run, as the old text is not merged into the
    // new.
    write_file(home / "appdata/Hermes/config.json", "not json");
    // A brand name of blanks counts as empty, which is why the messages below have nothing before
    // the space and the files hold an empty provider_name.
    auto steps = expect_steps(run_hermes("sk-one", "   "));
    const std::string json_line = "已更新 Hermes JSON 配置文件 ( 供应商，模型 b-model): ";
    EXPECT_EQ(steps, (StepList{"已更新 Hermes YAML 配置文件 ( 供应商，模型 b-model): " +
                                   (home / ".hermes/config.yaml").string(),
                               json_line + (home / ".hermes/config.json").string(),
                               json_line + (home / "appdata/Hermes/config.json").string()}));
    // The members are sorted and no newline follows the closing brace. The old "extra" member is
    // absent, since the file is replaced and not updated.
    const std::string expected_json =
        "{\n"
        "  \"active_provider\": \"zarvo_ai\",\n"
        "  \"api_key\": \"sk-one\",\n"
        "  \"base_url\": \"https://gw.example/v1\",\n"
        "  \"model\": \"b-model\",\n"
        "  \"provider_name\": \"\"\n"
        "}";
    EXPECT_EQ(read_file(home / ".hermes/config.json"), expected_json);
    EXPECT_EQ(read_file(home / "appdata/Hermes/config.json"), expected_json);
    // The backup is the one place where the dropped members can still be found.
    EXPECT_EQ(read_file(home / ".hermes/config.json.bak"), R"({"base_url": "old", "extra": true})");
    EXPECT_EQ(read_file(home / ".hermes/config.yaml.bak"), "other: setting\n");
    EXPECT_NE(read_file(home / ".hermes/config.yaml").find("provider_name: \"\"\n"), std::string::npos);
}

TEST(HermesInjection, WithoutLocalAppDataTheHomeAppDataFolderIsUsed) {
    InjectionHome home;
    // The file must exist beforehand, because the injector updates this variant but does not
    // create it.
    write_file(home / "AppData/Local/Hermes/config.json", "{}");
    auto steps = expect_steps(run_hermes());
    // One step for the YAML file and one for the JSON file found under AppData.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(read_json(home / "AppData/Local/Hermes/config.json")["model"], "b-model");
}

TEST(HermesInjection, UnwritableFileIsReportedNotListedAsDone) {
    InjectionHome home;
    fs::create_directories(home / ".hermes/config.yaml");  // a folder where the file should be
    auto result = run_hermes();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("写入 Hermes 配置文件失败: ")) << result.error();
    // The folder in the way must be left alone, not removed to make room for the file.
    EXPECT_TRUE(fs::is_directory(home / ".hermes/config.yaml"));
}

// Values that would break a naive "key: \"value\"" line read back as themselves.
TEST(HermesInjection, YamlValuesReadBackExactlyWithAYamlParser) {
    InjectionHome home;
    // Quotes, a backslash, line breaks, control characters, Unicode line separators and a "#" and
    // ": " that have a meaning in YAML. The spaces after the hex escapes also matter to C++, where
    // an escape takes in every hex digit that follows it.
    const std::string key = "sk-\"quoted\" back\\slash\nline\ttab\r\x01\x7F \xC2\x85 \xE2\x80\xA8 \xC2\x9F é 二 #x: y";
    const std::string gateway = "https://gw.example/v1?a='b'&c=\"d\"";
    expect_steps(run_hermes(key, "Brand \"Q\"", gateway));
    // An independent parser does the reading, so a mistake in the injector's quoting cannot cancel
    // itself out. This needs python3 with its yaml module under /usr/bin.
    auto result = testing_support::run_program(
        {"/usr/bin/python3", "-c",
         "import json, sys, yaml\n"
         "print(json.dumps(yaml.safe_load(open(sys.argv[1], encoding='utf-8')), sort_keys=True))",
         (home / ".hermes/config.yaml").string()});
    // Without a clean exit there is no output to parse, so the test stops here and shows the
    // parser's own message.
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(json::parse(result.out), json({{"base_url", gateway},
                                             {"api_key", key},
                                             {"provider", "zarvo_ai"},
                                             {"provider_name", "Brand \"Q\""},
                                             {"model", "b-model"}}));
}

TEST(HermesInjection, YamlDoubleQuotedEscapes) {
    // Characters with a short YAML escape use it, and other control characters become \x with two
    // digits. Printable text such as "二 é" stays as it is. The byte \xFF is not valid UTF-8 and
    // turns into U+FFFD. The value starting with \0 is built with an explicit length of 3, because
    // a plain literal would end at its first byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain value", "\"plain value\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
        {std::string("\0\x1B\x07", 3), "\"\\0\\e\\a\""},
        {"\x01\x7F", "\"\\x01\\x7F\""},
        {"\xC2\x85\xE2\x80\xA8\xE2\x80\xA9\xC2\x80", "\"\\N\\L\\P\\x80\""},
        {"二 é", "\"二 é\""},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
        // Found by fuzzing: readers refuse these code points written as they are.
        {"\xEF\xBB\xBF\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "\"\\uFEFF\\uFFFE\\uFFFF\xEF\xBF\xBD\""},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(clients::injector_agents::yaml_double_quoted(value), expected);
    }
}

// ---- ClawBot / OpenClaw ----

std::expected<StepList, std::string> run_clawbot(std::optional<std::string> brand_id = "zarvo-ai",
                                                 std::optional<std::string> brand_name = "Zarvo AI") {
    // Key and gateway are fixed here; tests vary the brand id and the shown name.
    return clients::injector_agents::inject_clawbot("https://gw.example/v1", "sk-one", brand_id, brand_name, kPlan);
}

// Models are an array in this format, so the plan's order is kept and b-model stays first. Both
// get the same contextWindow, and a-model uses its id as name.
const char* const kClawProviderEntry = R"({
  "api": "openai-completions",
  "apiKey": "sk-one",
  "baseUrl": "https://gw.example/v1",
  "models": [
    {"contextWindow": 200000, "id": "b-model", "name": "B Model"},
    {"contextWindow": 200000, "id": "a-model", "name": "a-model"}
  ]
})";

TEST(ClawBotInjection, FirstRunOnACleanMachine) {
    InjectionHome home;
    const std::string path = (home / ".openclaw/openclaw.json").string();
    EXPECT_EQ(expect_steps(run_clawbot()),
              (StepList{"已配置 ClawBot 专属供应商 [zarvo_ai] (Zarvo AI) -> https://gw.example/v1",
                        "默认智能体模型已绑定为 zarvo_ai/b-model", "配置文件已保存至: " + path}));
    EXPECT_EQ(home.files(), std::vector<std::string>{".openclaw/openclaw.json"});
    const json entry = json::parse(kClawProviderEntry);
    const std::string text = read_file(path);
    // Rendering the expected value with the same function compares content and layout in one go.
    // The entry appears under velorium and zarvo_ai, but not under openai as in the OpenCode
    // files.
    EXPECT_EQ(text, clients::json_form::render(json{
                        {"agents", {{"defaults", {{"model", "zarvo_ai/b-model"}}}}},
                        {"models", {{"mode", "merge"}, {"providers", {{"velorium", entry}, {"zarvo_ai", entry}}}}}}));
    // Checks the order of members against literal text, which does not depend on the renderer used
    // for the comparison above.
    EXPECT_NE(text.find("\"contextWindow\": 200000,\n            \"id\": \"b-model\",\n            \"name\""),
              std::string::npos);
    EXPECT_EQ(permission_bits(path), 0600u);
}

TEST(ClawBotInjection, ForeignMembersSurvive) {
    InjectionHome home;
    // Each section the injector touches holds something foreign: another provider, a workspace, a
    // list of agents. The default model is an object here, though the injector writes a string.
    const std::string old_text = R"({
      "gateway": {"port": 18789},
      "models": {"mode": "replace", "providers": {"mine": {"baseUrl": "http://m"}}},
      "agents": {"defaults": {"workspace": "~/w", "model": {"primary": "x/y"}}, "list": [1]}
    })";
    write_file(home / ".openclaw/openclaw.json", old_text);
    expect_steps(run_clawbot());
    json config = read_json(home / ".openclaw/openclaw.json");
    EXPECT_EQ(config["gateway"], json({{"port", 18789}}));
    // The mode is set to merge even where the user had chosen replace.
    EXPECT_EQ(config["models"]["mode"], "merge");
    EXPECT_EQ(config["models"]["providers"]["mine"], json({{"baseUrl", "http://m"}}));
    // The user's own provider plus velorium and zarvo_ai.
    EXPECT_EQ(config["models"]["providers"].size(), 3u);
    // The old model object is replaced whole by the string, while workspace beside it stays.
    EXPECT_EQ(config["agents"]["defaults"], json({{"workspace", "~/w"}, {"model", "zarvo_ai/b-model"}}));
    EXPECT_EQ(config["agents"]["list"], json::array({1}));
    EXPECT_EQ(read_file(home / ".openclaw/openclaw.json.bak"), old_text);
}

TEST(ClawBotInjection, WrongTypedAndBrokenFiles) {
    // Wrong types at the outer level, wrong types one level further in, and a trailing comma. In
    // each case the sections must end up as objects holding the injected values.
    const std::vector<std::string> texts = {R"({"models": [1], "agents": "x", "keep": true})",
                                            R"({"models": {"providers": 5}, "agents": {"defaults": 3}, "keep": true})",
                                            "{\"a\": 1,}"};
    for (const auto& text : texts) {
        InjectionHome home;
        write_file(home / ".openclaw/openclaw.json", text);
        expect_steps(run_clawbot());
        json config = read_json(home / ".openclaw/openclaw.json");
        EXPECT_EQ(config["models"]["mode"], "merge") << text;
        // Only the two injected providers: nothing of the wrongly typed value may be carried over.
        EXPECT_EQ(config["models"]["providers"].size(), 2u) << text;
        EXPECT_EQ(config["agents"]["defaults"], json({{"model", "zarvo_ai/b-model"}})) << text;
    }
}

TEST(ClawBotInjection, HandWrittenJson5KeepsEverySection) {
    InjectionHome home;
    write_file(home / ".openclaw/openclaw.json",
               "// written by hand, as OpenClaw documents it\n"
               "{\n  gateway: { mode: 'local', port: 18789, },\n"
               "  /* chat channels */ channels: { telegram: { enabled: true } },\n"
               "  agents: { defaults: { workspace: '~/work', } },\n}\n");
    // The fixture uses unquoted names, single quotes, trailing commas and both kinds of comment.
    // Treating it as broken would cost the user every section, so it has to be read as JSON5.
    expect_steps(run_clawbot());
    // The strict parser used here accepts none of that, so the file must have been written back as
    // plain JSON.
    json config = read_json(home / ".openclaw/openclaw.json");
    EXPECT_EQ(config["gateway"], json({{"mode", "local"}, {"port", 18789}}));
    EXPECT_EQ(config["channels"]["telegram"]["enabled"], true);
    EXPECT_EQ(config["agents"]["defaults"]["workspace"], "~/work");
    EXPECT_EQ(config["agents"]["defaults"]["model"], "zarvo_ai/b-model");
}

TEST(ClawBotInjection, VeloriumBrandAndBlankBrandName) {
    InjectionHome home;
    // The velorium brand writes its own entry alone, against two entries for zarvo-ai. The blank
    // name leaves empty brackets in the message.
    auto steps = expect_steps(run_clawbot("velorium", "  "));
    EXPECT_EQ(steps.at(0), "已配置 ClawBot 专属供应商 [velorium] () -> https://gw.example/v1");
    json providers = read_json(home / ".openclaw/openclaw.json")["models"]["providers"];
    EXPECT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers["velorium"], json::parse(kClawProviderEntry));
}

TEST(ClawBotInjection, BothClientIdsGiveTheSameFile) {
    std::string texts[2];
    const char* ids[2] = {"clawbot", "openclaw"};
    for (int i = 0; i < 2; ++i) {
        InjectionHome home;
        // Goes through the general entry point instead of run_clawbot(), since it is there that
        // the client id selects an injector.
        auto steps = expect_steps(clients::injector::inject_client_configuration(
            ids[i], "https://gw.example/v1", "sk-one", "zarvo-ai", "Zarvo AI", kPlan));
        EXPECT_EQ(steps.size(), 3u);
        texts[i] = read_file(home / ".openclaw/openclaw.json");
    }
    // The texts can be compared directly although the homes differ, because no path is written
    // into the file.
    EXPECT_EQ(texts[0], texts[1]);
}

}  // namespace
