// The injection entry and the Codex and Claude Desktop injectors, each in a throw-away
// home with small fixture files.
#include "clients/injection/injector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

#include "clients/io/json_form.hpp"
#include "clients/settings.hpp"
#include "clients/io/toml_writer.hpp"
#include "tests/support/injection_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using clients::InjectedModelItem;
using clients::injector::StepList;
using nlohmann::json;
using testing_support::expect_steps;
using testing_support::InjectionHome;
using testing_support::permission_bits;
using testing_support::read_file;
using testing_support::write_file;

// One model with a name and one without, so both the given name and the fallback to the id are
// exercised. Tests that expect `gpt-6-sol` as the default model rely on it being first.
const std::vector<InjectedModelItem> kPlan = {{"gpt-6-sol", "GPT-6 Sol"}, {"b-model", std::nullopt}};

// ---- Entry ----

TEST(InjectionEntry, EffectiveGatewayUrl) {
    const std::string retired(clients::settings::kRetiredServiceHostFragment);
    // Surrounding blanks are trimmed and a blank value becomes the loopback gateway. The retired
    // fragment has the same effect wherever it stands, in the host or in the path. Anything else
    // passes unchanged: no "/v1" is added and "not a url" is not rejected.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  https://gw.example/v1  ", "https://gw.example/v1"},
        {"https://gw.example", "https://gw.example"},
        {"   ", "http://127.0.0.1:3000/v1"},
        {"", "http://127.0.0.1:3000/v1"},
        {"https://" + retired + "/v1", "http://127.0.0.1:3000/v1"},
        {"https://eu." + retired + ".cdn.example/v1", "http://127.0.0.1:3000/v1"},
        {"https://proxy.example/" + retired, "http://127.0.0.1:3000/v1"},
        {"not a url", "not a url"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(clients::injector::effective_gateway_url(given), expected) << given;
    }
}

TEST(InjectionEntry, RejectsUnknownClientsAndImageOnlyPlansWithoutTouchingFiles) {
    InjectionHome home;
    using clients::injector::inject_client_configuration;
    // Ids must match exactly, so a different case is as unknown as a foreign name or an empty id.
    for (const char* id : {"OpenCode", "cursor", ""}) {
        auto result = inject_client_configuration(id, "https://gw/v1", "k", std::nullopt, std::nullopt, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "不支持的客户端类型: " + std::string(id));
    }
    // The capitals in "GPT-Image-1" show that image models are recognised whatever their case,
    // unlike client ids.
    const std::vector<InjectedModelItem> images = {{"GPT-Image-1", std::nullopt}, {"dall-e-3", std::nullopt}};
    for (const char* id : {"codex", "opencode", "hermes", "clawbot", "openclaw"}) {
        auto result = inject_client_configuration(id, "https://gw/v1", "k", std::nullopt, std::nullopt, images);
        ASSERT_FALSE(result) << id;
        EXPECT_EQ(result.error(), "当前套餐仅包含生图模型，禁止作为客户端主对话 Provider 注入，请切换到文本套餐");
    }
    // This has to stand before the Claude call below, which succeeds and writes its file.
    EXPECT_TRUE(home.files().empty());
    // Claude takes no models, so the same list is no reason to refuse it.
    EXPECT_TRUE(inject_client_configuration("claude", "https://gw/v1", "k", std::nullopt, std::nullopt, images));
}

TEST(InjectionEntry, NoOrEmptyModelListInjectsTheFourFallbackModels) {
    // No list and a list with nothing in it are separate states of the optional, and both must
    // lead to the fallback.
    for (const auto& models : {std::optional<std::vector<InjectedModelItem>>{},
                               std::optional<std::vector<InjectedModelItem>>{std::vector<InjectedModelItem>{}}}) {
        InjectionHome home;
        expect_steps(clients::injector::inject_client_configuration("codex", "https://gw/v1", "k", std::nullopt,
                                                                    std::nullopt, models));
        json catalog = json::parse(read_file(home / ".codex/zarvo_ai-model-catalog.json"));
        std::vector<std::string> slugs;
        for (const auto& entry : catalog["models"]) slugs.push_back(entry["slug"]);
        // The order counts too: the first text model becomes the default when the user has no
        // usable one.
        EXPECT_EQ(slugs, (std::vector<std::string>{"gpt-6-sol", "gpt-6-astra", "gpt-6-luna", "claude-3-7-sonnet"}));
    }
}

TEST(InjectionEntry, MixedPlanInjectsOnlyTextModelsInOrder) {
    InjectionHome home;
    // "imagine-pro" begins like "imagen-3" but is a text model, so the image filter must not match
    // on a prefix as short as "imag". Starting with "z-text" would expose an injector that sorts
    // the models.
    const std::vector<InjectedModelItem> plan = {
        {"z-text", std::nullopt}, {"imagen-3", std::nullopt}, {"imagine-pro", "Imagine"}};
    expect_steps(clients::injector::inject_client_configuration("clawbot", "https://gw/v1", "k", std::nullopt,
                                                                std::nullopt, plan));
    json config = json::parse(read_file(home / ".openclaw/openclaw.json"));
    const json& models = config["models"]["providers"]["zarvo_ai"]["models"];
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]["id"], "z-text");
    EXPECT_EQ(models[1]["id"], "imagine-pro");
}

// Each injector run twice with the same values: the second run rewrites no file (no new
// file, no ".bak" copy, no changed time) and reports what it found.
TEST(InjectionEntry, SecondIdenticalRunChangesNothing) {
    // `seeded` is for files an injector updates only when they exist. `second_lines` is a function
    // because some lines hold the path of the home, which is not known until the loop has created
    // it.
    struct Case {
        std::string client;
        std::vector<std::string> seeded;  // files present before the first run, as "{}"
        bool same_lines_as_first;
        std::function<StepList(const fs::path& home)> second_lines;
    };
    // Claude has no row here because its injector makes a backup on every run, changed or not;
    // `EveryRunBacksUpAndRewrites` covers that.
    const std::vector<Case> cases = {
        {"codex", {}, false,
         [](const fs::path&) {
             // Codex is the only client in this table whose lines tell a skipped write from a real
             // one, hence `same_lines_as_first` is false for it.
             return StepList{"无变化，跳过 Codex 专属模型目录: zarvo_ai-model-catalog.json",
                             "无变化，跳过 Codex config.toml 供应商 [zarvo_ai] (Zarvo AI) 与 API 模式",
                             "Codex auth.json 凭据无变化，跳过"};
         }},
        {"opencode", {}, true,
         [](const fs::path&) {
             // The session header ends in the first 16 characters of the key:
             // "sk-abcdefghijklmnopqrst" is cut to "sk-abcdefghijklm". The (2) is the number of
             // models in `kPlan`.
             return StepList{"已写入专属 Zarvo AI 凭据并清洗 OAuth 缓存",
                             "已注册 Zarvo AI 专属供应商及套餐动态模型列表 (2 个) -> https://gw.example/v1",
                             "已注入 Prompt Cache 亲和锁定标头: opencode-sess-sk-abcdefghijklm",
                             "默认主模型已配置为 zarvo_ai/gpt-6-sol"};
         }},
        {"hermes", {".hermes/config.json"}, true,
         [](const fs::path& home) {
             // The second line appears because config.json was seeded.
             const std::string done = " 配置文件 (Zarvo AI 供应商，模型 gpt-6-sol): ";
             return StepList{"已更新 Hermes YAML" + done + (home / ".hermes/config.yaml").string(),
                             "已更新 Hermes JSON" + done + (home / ".hermes/config.json").string()};
         }},
        {"clawbot", {}, true,
         [](const fs::path& home) {
             return StepList{"已配置 ClawBot 专属供应商 [zarvo_ai] (Zarvo AI) -> https://gw.example/v1",
                             "默认智能体模型已绑定为 zarvo_ai/gpt-6-sol",
                             "配置文件已保存至: " + (home / ".openclaw/openclaw.json").string()};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        InjectionHome home;
        for (const auto& file : c.seeded) write_file(home / file, "{}");
        // Both runs share one lambda so that their arguments cannot drift apart; one differing
        // value would make the second run write.
        auto run = [&] {
            return expect_steps(clients::injector::inject_client_configuration(
                c.client, "https://gw.example/v1", "sk-abcdefghijklmnopqrst", "zarvo-ai", "Zarvo AI", kPlan));
        };
        const StepList first = run();
        // Names and times are recorded between the runs. A new backup would show up in the names,
        // and a file rewritten with equal content would show up only in the times.
        const auto files = home.files();
        const auto times = home.times();
        const StepList second = run();
        EXPECT_EQ(second, c.second_lines(home.path()));
        if (c.same_lines_as_first) {
            EXPECT_EQ(second, first);
        }
        EXPECT_EQ(home.files(), files) << "no .bak copies";
        EXPECT_EQ(home.times(), times);
    }
}

// ---- Codex ----

const char* const kFirstCatalogEntry = R"({
  "additional_speed_tiers": [],
  "auto_compact_token_limit": 900000,
  "availability_nux": null,
  "base_instructions": "You are Codex, a coding agent. You and the user share the same workspace and collaborate to achieve the user's goals.",
  "context_window": 1000000,
  "default_reasoning_level": "medium",
  "default_reasoning_summary": "none",
  "description": "GPT-6 Sol via Zarvo AI",
  "display_name": "GPT-6 Sol",
  "effective_context_window_percent": 95,
  "experimental_supported_tools": [],
  "input_modalities": ["text", "image"],
  "max_context_window": 1000000,
  "priority": 1000,
  "service_tiers": [],
  "shell_type": "shell_command",
  "slug": "gpt-6-sol",
  "support_verbosity": false,
  "supported_in_api": true,
  "supported_reasoning_levels": [
    {"description": "Disable Thinking", "effort": "none"},
    {"description": "Fast answers", "effort": "low"},
    {"description": "Balanced", "effort": "medium"},
    {"description": "Deep thinking", "effort": "high"}
  ],
  "supports_image_detail_original": false,
  "supports_parallel_tool_calls": false,
  "supports_reasoning_summaries": true,
  "supports_search_tool": false,
  "truncation_policy": {"limit": 10000, "mode": "bytes"},
  "upgrade": null,
  "use_responses_lite": false,
  "visibility": "list"
})";

// The top-level keys as the writer puts them out, in sorted order. `extra_top` goes in front, so
// its keys have to sort before "forced_login_method", as "approval_policy" does. The catalog path
// is absolute, which is why the home is needed.
std::string codex_config_text(const std::string& home, const std::string& extra_top = "",
                              const std::string& model = "gpt-6-sol") {
    return extra_top + "forced_login_method = \"api\"\n"
                       "model = \"" + model + "\"\n"
                       "model_catalog_json = \"" + home + "/.codex/zarvo_ai-model-catalog.json\"\n"
                       "model_provider = \"zarvo_ai\"\n"
                       "openai_base_url = \"https://gw.example/v1\"\n";
}

// This comes after the top-level keys and one blank line, which the callers add. The URL and key
// repeat the values fixed in `run_codex`, so they have to change together.
const char* const kZarvoProviderSection =
    "[model_providers.zarvo_ai]\n"
    "base_url = \"https://gw.example/v1\"\n"
    "experimental_bearer_token = \"sk-one\"\n"
    "name = \"Zarvo AI\"\n"
    "requires_openai_auth = false\n"
    "supports_websockets = false\n"
    "wire_api = \"responses\"\n";

// The same key is stored under three names; the last is the provider id followed by "_api_key", so
// this text holds only for the id `zarvo_ai`. `tokens` is written as null and not left out, and
// there is no newline at the end.
const char* const kCodexAuth =
    "{\n"
    "  \"OPENAI_API_KEY\": \"sk-one\",\n"
    "  \"auth_mode\": \"apikey\",\n"
    "  \"tokens\": null,\n"
    "  \"velorium_api_key\": \"sk-one\",\n"
    "  \"zarvo_ai_api_key\": \"sk-one\"\n"
    "}";

// Calls `inject_codex` itself and not the entry. The gateway and key are fixed because the
// expected texts above contain them; only the models and the brand vary between tests.
std::expected<StepList, std::string> run_codex(const std::vector<InjectedModelItem>& models = kPlan,
                                               std::optional<std::string> brand_id = "zarvo-ai",
                                               std::optional<std::string> brand_name = "Zarvo AI") {
    return clients::injector::inject_codex("https://gw.example/v1", "sk-one", brand_id, brand_name, models);
}

TEST(CodexInjection, FirstRunWritesTheThreeFiles) {
    InjectionHome home;
    ::umask(022);
    EXPECT_EQ(expect_steps(run_codex()),
              (StepList{"已生成 Codex 专属模型目录: zarvo_ai-model-catalog.json",
                        "已配置 Codex config.toml 供应商 [zarvo_ai] (Zarvo AI) 与 API 模式",
                        "已注入 Codex auth.json 凭据并清理 OAuth 登录循环标记"}));
    EXPECT_EQ(home.files(), (std::vector<std::string>{".codex/auth.json", ".codex/config.toml",
                                                      ".codex/zarvo_ai-model-catalog.json"}));

    const std::string catalog_text = read_file(home / ".codex/zarvo_ai-model-catalog.json");
    json catalog = json::parse(catalog_text);
    // Parsing and rendering again must give the same bytes, which checks key order and indentation
    // without a second copy of the whole text.
    EXPECT_EQ(clients::json_form::render(catalog), catalog_text) << "written in the pretty sorted form";
    ASSERT_EQ(catalog.size(), 1u);
    ASSERT_EQ(catalog["models"].size(), 2u);
    // Compared as parsed values, so the layout of `kFirstCatalogEntry` is free, but a missing or
    // an extra member fails.
    EXPECT_EQ(catalog["models"][0], json::parse(kFirstCatalogEntry));
    EXPECT_EQ(catalog["models"][0]["base_instructions"].get<std::string>().size(), 117u);
    // Only four members may differ between entries. The priority goes up with the position, 1000
    // for the first model and 1001 for the second, so it follows the order of the plan.
    json second = json::parse(kFirstCatalogEntry);
    second["slug"] = "b-model";
    second["display_name"] = "b-model";  // no name: the id
    second["description"] = "b-model via Zarvo AI";
    second["priority"] = 1001;
    EXPECT_EQ(catalog["models"][1], second);

    EXPECT_EQ(read_file(home / ".codex/config.toml"),
              codex_config_text(home.path().string()) + "\n" + kZarvoProviderSection);
    EXPECT_EQ(read_file(home / ".codex/auth.json"), kCodexAuth);
    // Both files that hold the key must be closed to group and others.
    EXPECT_EQ(permission_bits(home / ".codex/auth.json"), 0600u);
    EXPECT_EQ(permission_bits(home / ".codex/config.toml"), 0600u);
    // The umask set at the start of the test fixes what an ordinary new file gets: 0666 without
    // the bits of 022 is 0644. Under a stricter inherited umask the result could differ.
    EXPECT_EQ(permission_bits(home / ".codex/zarvo_ai-model-catalog.json"), 0644u);
}

TEST(CodexInjection, ForeignKeysAndTablesSurviveAndStaleProvidersGo) {
    InjectionHome home;
    // The old file covers each fate a table can have: four stale providers to be removed, a
    // foreign provider and an MCP server to be kept, and an existing `zarvo_ai` entry to be
    // replaced without merging.
    const std::string old_config =
        "# my settings\n"
        "model = \"b-model\"  # the plan's second model: kept\n"
        "approval_policy = \"never\"\n"
        "[model_providers.openai]\nname = \"x\"\n"
        "[model_providers.ollama]\nname = \"x\"\n"
        "[model_providers.lmstudio]\nname = \"x\"\n"
        "[model_providers.velorium]\nname = \"x\"\n"
        "[model_providers.myproxy]\nbase_url = \"http://p\"\n"
        "[model_providers.zarvo_ai]\nuser_key = \"dropped: the entry is replaced whole\"\n"
        "[mcp_servers.docs]\ncommand = \"docs\"\nargs = [\"--a\", \"--b\"]\n";
    write_file(home / ".codex/config.toml", old_config);
    // A signed-in state: `tokens` and `auth_mode` must be overwritten, while `last_refresh` is not
    // the injector's and has to stay.
    write_file(home / ".codex/auth.json", R"({"tokens": {"id_token": "t"}, "last_refresh": "2025", "auth_mode": "chatgpt"})");

    expect_steps(run_codex());
    // The file is parsed and written anew, so values survive but their form does not: comments are
    // gone, keys and tables are sorted, and the array is spread over lines. `model` stays
    // "b-model" because the plan contains it.
    EXPECT_EQ(read_file(home / ".codex/config.toml"),
              "approval_policy = \"never\"\n" + codex_config_text(home.path().string(), "", "b-model") +
                  "\n"
                  "[mcp_servers.docs]\n"
                  "args = [\n"
                  "    \"--a\",\n"
                  "    \"--b\",\n"
                  "]\n"
                  "command = \"docs\"\n"
                  "\n"
                  "[model_providers.myproxy]\n"
                  "base_url = \"http://p\"\n"
                  "\n" +
                  kZarvoProviderSection);
    // The backup is the old text byte for byte, and so the only place where the user's comments
    // and layout remain.
    EXPECT_EQ(read_file(home / ".codex/config.toml.bak"), old_config);
    json auth = json::parse(read_file(home / ".codex/auth.json"));
    EXPECT_EQ(auth["last_refresh"], "2025");
    EXPECT_EQ(auth["auth_mode"], "apikey");
    EXPECT_TRUE(auth["tokens"].is_null());
    // The five members of `kCodexAuth` plus `last_refresh`.
    EXPECT_EQ(auth.size(), 6u);
}

TEST(CodexInjection, ModelIsKeptOnlyWhenItIsOneOfThePlansTextModels) {
    // The image model is in the plan on purpose: being listed is not enough for a model to be
    // kept, it must be a text model too.
    const std::vector<InjectedModelItem> plan = {{"gpt-6-sol", std::nullopt}, {"b-model", std::nullopt},
                                                 {"gpt-image-1", std::nullopt}};
    // Whatever cannot be kept falls back to the first text model: an unknown id, an image model,
    // an id in another case, a value that is not a string, or no value. An array holding a valid
    // id is not unpacked.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"model = \"b-model\"", "b-model"},
        {"model = \"other\"", "gpt-6-sol"},
        {"model = \"gpt-image-1\"", "gpt-6-sol"},
        {"model = \"B-MODEL\"", "gpt-6-sol"},
        {"model = 5", "gpt-6-sol"},
        {"model = [\"b-model\"]", "gpt-6-sol"},
        {"", "gpt-6-sol"},
    };
    for (const auto& [line, expected] : cases) {
        InjectionHome home;
        write_file(home / ".codex/config.toml", line + "\n");
        expect_steps(run_codex(plan));
        auto config = clients::toml_writer::parse(read_file(home / ".codex/config.toml"));
        ASSERT_TRUE(config);
        EXPECT_EQ((*config)["model"].value<std::string>(), expected) << line;
    }
}

TEST(Injection, AnUnreadableFileOfTheUserIsRefusedWithNothingChanged) {
    struct Case {
        std::string client;
        std::string file;  // relative to the home
        std::string text;
        std::string reason;  // what the message ends with; "" for the TOML refusal
    };
    const std::string not_json = "不是有效的 JSON 或 JSON5";
    // The rows put the broken file in different places among those a client writes. With a bad
    // auth.json, Codex must not have written its catalog or config.toml first, so every file has
    // to be read before the first write. The last row is JSON5 up to `Infinity`, a number JSON
    // cannot hold, and is refused for that.
    const std::vector<Case> cases = {
        {"codex", ".codex/config.toml", "model = \"b-model\"\n[unterminated\n", ""},
        {"codex", ".codex/auth.json", "[\"an array\"]", "内容不是 JSON 对象"},
        {"claude", "Library/Application Support/Claude/claude_desktop_config.json", "{\"a\": ", not_json},
        {"opencode", ".config/opencode/opencode.jsonc", "{\"provider\": {\"mine\": 1}", not_json},
        {"opencode", ".local/share/opencode/auth.json", "[1]", "内容不是 JSON 对象"},
        {"clawbot", ".openclaw/openclaw.json", "{gateway: {mode: 'local'}, port: Infinity}", not_json},
    };
    for (const auto& c : cases) {
        InjectionHome home;
        write_file(home / c.file, c.text);
        // Taken after the broken file is in place. The iterator yields folders as well as files,
        // so even an empty folder left behind would show.
        std::vector<fs::path> before;
        for (const auto& entry : fs::recursive_directory_iterator(home.path())) before.push_back(entry.path());
        auto result = clients::injector::inject_client_configuration(c.client, "https://gw.example/v1", "sk-one",
                                                                     std::nullopt, std::nullopt, std::nullopt);
        ASSERT_FALSE(result) << c.file;
        // The TOML refusal names just the file, while the JSON one gives the full path and ends
        // with the reason.
        const std::string expected = c.reason.empty()
                                         ? std::string("config.toml 不是有效的 TOML，为保护现有设置未做任何修改")
                                         : "无法读取 " + (home / c.file).string() + "，为保护现有设置未做任何修改: " + c.reason;
        EXPECT_EQ(result.error(), expected) << c.file;
        EXPECT_EQ(read_file(home / c.file), c.text) << c.file;
        std::vector<fs::path> after;
        for (const auto& entry : fs::recursive_directory_iterator(home.path())) after.push_back(entry.path());
        // The program's own data folder may appear even when an injection is refused, so it is
        // left out of the comparison.
        std::erase_if(after, [&](const fs::path& p) { return p.string().find("/.local/share/zarvo-ai") != std::string::npos; });
        // Directory iteration has no defined order, so both lists are sorted before they are
        // compared.
        std::ranges::sort(before);
        std::ranges::sort(after);
        EXPECT_EQ(after, before) << c.file << ": nothing written beside it";
    }
}

TEST(CodexInjection, NonTableProvidersValueIsLeftAlone) {
    InjectionHome home;
    // A string where a table belongs: there is nowhere to put the provider entry, and the user's
    // value must not be replaced to make room.
    write_file(home / ".codex/config.toml", "model_providers = \"mine\"\n");
    expect_steps(run_codex());
    auto config = clients::toml_writer::parse(read_file(home / ".codex/config.toml"));
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["model_providers"].value<std::string>(), "mine");
    EXPECT_EQ((*config)["model_provider"].value<std::string>(), "zarvo_ai");
    // The five top-level keys in `codex_config_text` plus the untouched `model_providers`.
    EXPECT_EQ(config->size(), 6u);
}

TEST(CodexInjection, BrandRules) {
    struct Case {
        std::optional<std::string> brand_id, brand_name;
        std::string provider_id, brand;
    };
    // "OpenAI" is lower-cased and prefixed, giving `provider_openai`, which cannot collide with
    // the `openai` entry that is cleared out as stale. The brand name is trimmed, and a missing or
    // blank one becomes "Zarvo AI", whatever the id is.
    const std::vector<Case> cases = {
        {"OpenAI", "  Acme  ", "provider_openai", "Acme"},
        {"velorium", std::nullopt, "velorium", "Zarvo AI"},
        {std::nullopt, "   ", "zarvo_ai", "Zarvo AI"},
    };
    for (const auto& c : cases) {
        InjectionHome home;
        // Both seeded entries are stale names. In the second case `velorium` is also the id being
        // injected, so it must be there afterwards with the new name in place of "v".
        write_file(home / ".codex/config.toml",
                   "[model_providers.openai]\nname = \"o\"\n[model_providers.velorium]\nname = \"v\"\n");
        auto steps = expect_steps(run_codex(kPlan, c.brand_id, c.brand_name));
        ASSERT_EQ(steps.size(), 3u);
        EXPECT_EQ(steps[0], "已生成 Codex 专属模型目录: " + c.provider_id + "-model-catalog.json");
        EXPECT_EQ(steps[1], "已配置 Codex config.toml 供应商 [" + c.provider_id + "] (" + c.brand + ") 与 API 模式");
        auto config = clients::toml_writer::parse(read_file(home / ".codex/config.toml"));
        ASSERT_TRUE(config);
        const toml::table& providers = *(*config)["model_providers"].as_table();
        EXPECT_EQ(providers.size(), 1u) << "stale entries removed, the new one written";
        EXPECT_EQ(providers[c.provider_id]["name"].value<std::string>(), c.brand);
        // The provider id also names the catalog file, so another brand id gives another file.
        json catalog = json::parse(read_file(home / (".codex/" + c.provider_id + "-model-catalog.json")));
        EXPECT_EQ(catalog["models"][0]["description"], "GPT-6 Sol via " + c.brand);
        json auth = json::parse(read_file(home / ".codex/auth.json"));
        EXPECT_EQ(auth[c.provider_id + "_api_key"], "sk-one");
    }
}

TEST(CodexInjection, FolderThatCannotBeCreated) {
    InjectionHome home;
    // A regular file with the folder's name makes creation fail with ENOTDIR, and does so even for
    // root, whom permission bits would not stop.
    write_file(home / ".codex", "a file in the way");
    auto result = run_codex();
    ASSERT_FALSE(result);
    // The reason is taken from the system's own error text, so the test does not depend on how the
    // platform words it.
    EXPECT_EQ(result.error(), "创建 .codex 目录失败: " + std::system_category().message(ENOTDIR));
}

// ---- Claude Desktop ----

const std::string kClaudeFile = "Library/Application Support/Claude/claude_desktop_config.json";

TEST(ClaudeInjection, FirstRunWritesOnlyTheOwnedMembers) {
    InjectionHome home;
    EXPECT_EQ(expect_steps(clients::injector::inject_claude("https://gw.example/v1", "sk-one")),
              StepList{"已配置 Claude Desktop API 直连与环境变量 -> https://gw.example/v1"});
    EXPECT_EQ(home.files(), std::vector<std::string>{kClaudeFile});
    // `mcpServers` is added as an empty object even when there was none. The keys are sorted, and
    // no newline follows the last brace.
    EXPECT_EQ(read_file(home / kClaudeFile),
              "{\n"
              "  \"env\": {\n"
              "    \"ANTHROPIC_API_KEY\": \"sk-one\",\n"
              "    \"ANTHROPIC_BASE_URL\": \"https://gw.example/v1\"\n"
              "  },\n"
              "  \"mcpServers\": {}\n"
              "}");
    EXPECT_EQ(permission_bits(home / kClaudeFile), 0600u);
}

TEST(ClaudeInjection, EveryRunBacksUpAndRewrites) {
    InjectionHome home;
    // Holds a foreign member at each level the injector touches: a server, an environment variable
    // and a top-level setting. All three must survive, so `env` is merged and not replaced.
    const std::string old_text = R"({"mcpServers": {"fs": {"command": "npx"}}, "env": {"PATH_EXTRA": "/x"}, "theme": "dark"})";
    write_file(home / kClaudeFile, old_text);
    expect_steps(clients::injector::inject_claude("https://gw.example/v1", "sk-one"));
    json config = json::parse(read_file(home / kClaudeFile));
    EXPECT_EQ(config, json::parse(R"({"mcpServers": {"fs": {"command": "npx"}}, "theme": "dark",
        "env": {"PATH_EXTRA": "/x", "ANTHROPIC_BASE_URL": "https://gw.example/v1", "ANTHROPIC_API_KEY": "sk-one"}})"));
    EXPECT_EQ(read_file(home / (kClaudeFile + ".bak")), old_text);

    const std::string first_run = read_file(home / kClaudeFile);
    expect_steps(clients::injector::inject_claude("https://gw.example/v1", "sk-one"));
    EXPECT_EQ(read_file(home / kClaudeFile), first_run);
    // There is a single backup, overwritten on each run. After two runs it holds the result of the
    // first, and the user's original text is no longer in it.
    EXPECT_EQ(read_file(home / (kClaudeFile + ".bak")), first_run) << "backed up even though nothing changed";
}

TEST(ClaudeInjection, WrongTypedAndBrokenFiles) {
    // Members of the wrong type are replaced: the string `env` by an object and the array
    // `mcpServers` by an empty one, while `keep` stays. The other rows show that a trailing comma
    // and comments, after a value or on a line of their own, do not make a file unreadable.
    const std::vector<std::pair<std::string, json>> cases = {
        {R"({"env": "x", "mcpServers": [1], "keep": 1})", json::parse(R"({"keep": 1, "mcpServers": {}})")},
        {"{\"env\": {\"A\": 1},}", json::parse(R"({"mcpServers": {}})")},
        {"{\"a\": 1 // after a value\n}", json::parse(R"({"a": 1, "mcpServers": {}})")},
        {"// whole-line comment\n{\"a\": 1}", json::parse(R"({"a": 1, "mcpServers": {}})")},
    };
    for (const auto& [text, expected_rest] : cases) {
        InjectionHome home;
        write_file(home / kClaudeFile, text);
        expect_steps(clients::injector::inject_claude("https://gw.example/v1", "sk-one"));
        json config = json::parse(read_file(home / kClaudeFile));
        // `env` is taken out so that the rest can be compared as one value. Only the injected key
        // is checked in it; whether "A" survives is not tested here.
        json env = config["env"];
        config.erase("env");
        EXPECT_EQ(config, expected_rest) << text;
        // Looking up a name in a JSON string throws, so this also fails if the wrong-typed `env`
        // was left in place.
        EXPECT_EQ(env["ANTHROPIC_API_KEY"], "sk-one");
        EXPECT_EQ(read_file(home / (kClaudeFile + ".bak")), text);
    }
}

TEST(ClaudeInjection, BlankGatewayShowsTheLoopbackGateway) {
    InjectionHome home;
    // Goes through the entry and not `inject_claude`, to follow a blank URL from the caller to the
    // line the user is shown.
    EXPECT_EQ(expect_steps(clients::injector::inject_client_configuration("claude", "  ", "k", std::nullopt,
                                                                          std::nullopt, std::nullopt)),
              StepList{"已配置 Claude Desktop API 直连与环境变量 -> http://127.0.0.1:3000/v1"});
}

}  // namespace
