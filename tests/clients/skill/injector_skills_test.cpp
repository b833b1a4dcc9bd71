// Installing, checking and removing the image skill for each client in a throw-away home:
// the package folders, Codex's config.toml (mount record, model guard, environment block)
// and Claude Desktop's configuration file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "clients/skill/injector_skills.hpp"
#include "clients/io/toml_writer.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace clients::injector_skills;
using namespace testing_support;

// The trailing slash is deliberate: the installed script must drop it, while the configuration
// files must keep the address as given.
constexpr std::string_view kGateway = "https://api.example.test/v1/";
constexpr std::string_view kKey = "sk-image-plan";

// The functions under test take no path: they find the clients' folders through HOME, which this
// fixture points at a temporary folder.
class SkillInstallTest : public ::testing::Test {
protected:
    [[nodiscard]] const fs::path& home() const { return home_.path(); }
    [[nodiscard]] fs::path codex_config() const { return home() / ".codex" / "config.toml"; }
    [[nodiscard]] fs::path codex_skill() const { return home() / ".codex" / "skills" / "ai-image-generator"; }
    [[nodiscard]] fs::path claude_config() const {
        return home() / "Library" / "Application Support" / "Claude" / "claude_desktop_config.json";
    }

    // Turns a refusal into an exception, which GoogleTest reports as a failure of the running
    // test. Tests that expect a refusal call inject_image_skill_unified directly and look at its
    // error.
    Steps install(std::string_view client, const std::optional<std::string>& default_model = std::nullopt) {
        auto steps = inject_image_skill_unified(client, kGateway, kKey, default_model);
        if (!steps) throw std::runtime_error(steps.error());
        return *steps;
    }
    Steps restore(std::string_view client) {
        auto steps = restore_image_skill_unified(client);
        if (!steps) throw std::runtime_error(steps.error());
        return *steps;
    }
    toml::table codex_table() {
        auto table = clients::toml_writer::parse(read_file(codex_config()));
        if (!table) throw std::runtime_error("config.toml is not TOML");
        return *table;
    }
    // The [[skills.config]] paths, in order.
    std::vector<std::string> mounted_paths() {
        std::vector<std::string> paths;
        // The table is a named local because mounts points into it; the paths are copied out
        // before it goes away. With no [[skills.config]] the pointer is null and the list stays
        // empty.
        toml::table table = codex_table();
        if (auto* mounts = table["skills"]["config"].as_array()) {
            for (auto& element : *mounts) paths.push_back(element.as_table()->get("path")->value_or(std::string()));
        }
        return paths;
    }

    // Declaration order matters: home_env_ reads home_.path() in its initializer, so home_ must be
    // built first. Destruction runs in reverse, so the folder outlives both environment settings.
    TempDir home_;
    ScopedEnv home_env_{"HOME", home_.path().string()};
    ScopedEnv data_home_env_{"XDG_DATA_HOME", std::nullopt};  // snapshots stay in the throw-away home
};

// Each case starts from an empty home, creates some folders and asks for the status of every id.
// The last case uses neighbouring names, one of them "zarvo-image-extra", to show that the folder
// name must match in full.
TEST_F(SkillInstallTest, StatusLooksForTheCurrentAndTheOlderFolderOfEachClient) {
    struct StatusCase {
        std::vector<std::string> folders;  // relative to home
        std::map<std::string, bool> expected;
    };
    // "OpenCode" appears in no case's expected map: an id in the wrong case answers false here,
    // where install and restore return an error.
    const std::vector<std::string> ids = {"codex", "claude", "opencode", "hermes", "clawbot", "openclaw", "OpenCode"};
    const std::vector<StatusCase> cases = {
        {{}, {}},
        {{".codex/skills/ai-image-generator"}, {{"codex", true}}},
        {{".codex/skills/zarvo-image"}, {{"codex", true}}},
        {{".claude/skills/zarvo-image", ".hermes/skills/ai-image-generator"}, {{"claude", true}, {"hermes", true}}},
        {{".openclaw/skills/ai-image-generator"}, {{"clawbot", true}, {"openclaw", true}}},
        {{".config/opencode/skills/ai-image-generator"}, {{"opencode", true}}},
        {{".opencode/skills/zarvo-image"}, {{"opencode", true}}},
        {{".codex/skills/other-skill", ".config/opencode/skills/zarvo-image-extra"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.folders));
        for (const auto& entry : fs::directory_iterator(home())) fs::remove_all(entry.path());
        // Empty folders are enough: the status goes by the folder and does not need SKILL.md
        // inside.
        for (const auto& folder : c.folders) fs::create_directories(home() / folder);
        for (const auto& id : ids) {
            bool expected = c.expected.contains(id) && c.expected.at(id);
            EXPECT_EQ(check_image_skill_status(id), expected) << id;
        }
    }
}

TEST_F(SkillInstallTest, CodexFreshInstallWritesThePackageMountAndEnvironment) {
    Steps steps = install("codex");
    const std::string skill_md = (codex_skill() / "SKILL.md").string();
    EXPECT_EQ(steps, (Steps{"已成功写入 Codex 原生生图技能: " + codex_skill().string(),
                            "已在 Codex config.toml 挂载 [[skills.config]] 原生技能声明",
                            "已在 Codex config.toml 注入生图环境变量"}));
    EXPECT_TRUE(check_image_skill_status("codex"));
    // The script gets the gateway without trailing "/"; the environment gets it as given.
    EXPECT_NE(
        read_file(codex_skill() / "scripts" / "generate.py").find(R"(DEFAULT_GATEWAY = "https://api.example.test/v1")"),
        std::string::npos);
    struct stat info {};
    // Must succeed before the mode is read, since a failed stat leaves info zeroed. st_mode also
    // carries the file type, which the 0777 mask cuts off.
    ASSERT_EQ(::stat((codex_skill() / "scripts" / "generate.py").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the package carries the API key";

    toml::table table = codex_table();
    EXPECT_EQ(mounted_paths(), (std::vector<std::string>{skill_md}));
    EXPECT_EQ(table["skills"]["config"][0]["enabled"].value<bool>(), true);
    auto environment = table["shell_environment_policy"]["set"];
    // With no earlier values, the image names and the general names receive the same key and
    // gateway. The next test shows how they differ once the user has set one.
    EXPECT_EQ(environment["OPENAI_IMAGE_API_KEY"].value<std::string>(), kKey);
    EXPECT_EQ(environment["OPENAI_IMAGE_BASE_URL"].value<std::string>(), kGateway);
    EXPECT_EQ(environment["OPENAI_API_KEY"].value<std::string>(), kKey);
    EXPECT_EQ(environment["OPENAI_BASE_URL"].value<std::string>(), kGateway);
    EXPECT_FALSE(table.contains("model"));

    // Again: the same single mount, the same file, no backup of an unchanged file.
    EXPECT_EQ(install("codex"), steps);
    EXPECT_EQ(mounted_paths(), (std::vector<std::string>{skill_md}));
    EXPECT_FALSE(fs::exists(home() / ".codex" / "config.toml.bak"));
}

TEST_F(SkillInstallTest, CodexOlderPackageIsReplacedAndItsMountUpdatedInPlace) {
    fs::create_directories(home() / ".codex" / "skills" / "zarvo-image" / "scripts");
    const std::string old_config =
        "model = \"gpt-6-sol\"\n"
        "[shell_environment_policy.set]\n"
        "OPENAI_API_KEY = \"user-own-key\"\n"
        "OPENAI_IMAGE_API_KEY = \"stale\"\n"
        "ZARVO_IMAGE_API_KEY = \"legacy\"\n"
        "ZARVO_IMAGE_BASE_URL = \"https://legacy.test\"\n"
        "[[skills.config]]\n"
        "path = \"/somewhere/other-skill/SKILL.md\"\n"
        "enabled = true\n"
        "[[skills.config]]\n"
        "path = \"/old/home/.codex/skills/zarvo-image/SKILL.md\"\n"
        "enabled = false\n";
    write_file(codex_config(), old_config);

    Steps steps = install("codex", "gpt-6-luna");
    EXPECT_EQ(steps.size(), 3u) << "a model without \"image\" is never touched";
    EXPECT_FALSE(fs::exists(home() / ".codex" / "skills" / "zarvo-image"));

    toml::table table = codex_table();
    // The old mount's path lies under /old/home, not under this home, and is still recognised as
    // the package's. Two mounts before, two after: the foreign one stays first, and the other now
    // has the new path and, below, enabled turned from false to true.
    EXPECT_EQ(mounted_paths(),
              (std::vector<std::string>{"/somewhere/other-skill/SKILL.md", (codex_skill() / "SKILL.md").string()}));
    EXPECT_EQ(table["skills"]["config"][1]["enabled"].value<bool>(), true);
    EXPECT_EQ(table["model"].value<std::string>(), "gpt-6-sol");
    auto environment = table["shell_environment_policy"]["set"];
    // A general key the user set is kept, a stale image key is overwritten, and the missing
    // OPENAI_BASE_URL is filled in.
    EXPECT_EQ(environment["OPENAI_API_KEY"].value<std::string>(), "user-own-key");
    EXPECT_EQ(environment["OPENAI_IMAGE_API_KEY"].value<std::string>(), kKey);
    EXPECT_EQ(environment["OPENAI_BASE_URL"].value<std::string>(), kGateway);
    EXPECT_FALSE(environment["ZARVO_IMAGE_API_KEY"]);
    EXPECT_FALSE(environment["ZARVO_IMAGE_BASE_URL"]);
    // The backup equals the text from before the install, so it holds none of the several changes
    // made to the file.
    EXPECT_EQ(read_file(home() / ".codex" / "config.toml.bak"), old_config);
}

// Pins the order in which a replacement is chosen: the trimmed default model unless it is itself
// an image model, then a catalog entry, and with neither the model key is removed.
TEST_F(SkillInstallTest, CodexModelGuardMovesAnImageChatModelToATextModel) {
    const fs::path catalog = home() / ".codex" / "zarvo_ai-model-catalog.json";
    // Two entries have to be passed over here: the first slug is an image model and the second
    // entry has no slug. That leaves "gpt-6-luna".
    const std::string catalog_json =
        R"({"models": [{"slug": "gpt-image-2.5"}, {"display_name": "no slug"}, {"slug": "gpt-6-luna"}]})";
    struct GuardCase {
        std::string label;
        std::string model;
        std::optional<std::string> default_model;
        bool with_catalog;
        std::optional<std::string> expected_model;  // nullopt: the key is gone
        std::optional<std::string> expected_step;   // the guard's step, if any
    };
    const std::string replaced = "已自动将 Codex 主对话模型校正为当前套餐默认主推模型: ";
    const std::string removed = "已安全移除 Codex 中冲突的生图模型配置，回退为服务提供商原生默认主模型";
    // In the first row the catalog is present too, but the default "gpt-6-sol" wins after
    // trimming. In the third, "gpt-image-1" is rejected and the catalog supplies the model. The
    // last keeps "gpt-6-sol" although another default is offered.
    const std::vector<GuardCase> cases = {
        {"default text model, trimmed", "gpt-image-2.5", "  gpt-6-sol  ", true, "gpt-6-sol", replaced + "gpt-6-sol"},
        {"no default, no catalog", "gpt-image-2.5", std::nullopt, false, std::nullopt, removed},
        {"image default falls to the catalog", "gpt-image-2.5", "gpt-image-1", true, "gpt-6-luna",
         replaced + "gpt-6-luna"},
        {"blank default, catalog missing", "dall-image", "   ", false, std::nullopt, removed},
        {"text model untouched", "gpt-6-sol", "gpt-6-astra", true, "gpt-6-sol", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        // Clears the catalog of the previous case, so a case without one really runs without it.
        // The error_code form reports a problem instead of throwing.
        fs::remove(catalog, ignored);
        if (c.with_catalog) write_file(catalog, catalog_json);
        write_file(codex_config(), "model = \"" + c.model + "\"\nmodel_catalog_json = \"" + catalog.string() + "\"\n");

        Steps steps = install("codex", c.default_model);
        toml::table table = codex_table();
        EXPECT_EQ(table["model"].value<std::string>(), c.expected_model);
        if (c.expected_step) {
            // Size first, because the next line indexes the vector. The guard's message stands
            // third of the four.
            ASSERT_EQ(steps.size(), 4u);
            EXPECT_EQ(steps[2], *c.expected_step);
        } else {
            EXPECT_EQ(steps.size(), 3u);
        }
    }
}

// The user's settings in a config.toml we cannot understand are never rebuilt away: the
// install refuses before it changes anything, as the quick settings do.
TEST_F(SkillInstallTest, CodexInstallRefusesAConfigItCannotReadOrParse) {
    const std::string broken = "model = \"gpt-6-sol\"\n[[[ not toml";
    write_file(codex_config(), broken);
    auto refused = inject_image_skill_unified("codex", kGateway, kKey, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "config.toml 不是有效的 TOML，为保护现有设置未做任何修改");
    EXPECT_EQ(read_file(codex_config()), broken);
    EXPECT_FALSE(fs::exists(home() / ".codex" / "config.toml.bak"));
    // No package folder either: the config is read and parsed before the package is written.
    EXPECT_FALSE(fs::exists(codex_skill()));

    fs::remove(codex_config());
    fs::create_directories(codex_config());  // a folder in its place cannot be read
    refused = inject_image_skill_unified("codex", kGateway, kKey, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("读取 config.toml 失败，未做任何修改: ")) << refused.error();
    EXPECT_TRUE(fs::is_empty(codex_config()));
}

TEST_F(SkillInstallTest, CodexRestoreRemovesPackageAndMountButKeepsInstalledKeys) {
    write_file(codex_config(),
               "[[skills.config]]\npath = \"/x/other/SKILL.md\"\nenabled = true\n"
               "[[skills.config]]\npath = \"/x/zarvo-image/SKILL.md\"\nenabled = true\n");
    install("codex");
    // Adds the older folder beside the current one; the restore removes both but reports them as
    // one step.
    fs::create_directories(home() / ".codex" / "skills" / "zarvo-image");
    // An older install's keys, to be cleaned.
    toml::table table = codex_table();
    // The set table exists because the install wrote it. The key goes into the parsed copy, and
    // the write below brings it to disk.
    table["shell_environment_policy"].as_table()->get_as<toml::table>("set")->insert("ZARVO_IMAGE_API_KEY", "old");
    write_file(codex_config(), *clients::toml_writer::render(table));

    const std::string cleaned = "已清理 config.toml 中的生图技能挂载与环境变量";
    EXPECT_EQ(restore("codex"), (Steps{"已成功移除 Codex 生图技能目录", cleaned}));
    EXPECT_FALSE(fs::exists(codex_skill()));
    EXPECT_FALSE(fs::exists(home() / ".codex" / "skills" / "zarvo-image"));
    EXPECT_FALSE(check_image_skill_status("codex"));
    EXPECT_EQ(mounted_paths(), (std::vector<std::string>{"/x/other/SKILL.md"}));
    toml::table after = codex_table();
    auto environment = after["shell_environment_policy"]["set"];
    EXPECT_FALSE(environment["ZARVO_IMAGE_API_KEY"]);
    EXPECT_EQ(environment["OPENAI_IMAGE_API_KEY"].value<std::string>(), kKey);
    EXPECT_EQ(environment["OPENAI_API_KEY"].value<std::string>(), kKey);

    // Twice: no folder left to remove, the file is still rewritten and reported.
    EXPECT_EQ(restore("codex"), (Steps{cleaned}));

    // An unparsable config.toml is left alone.
    write_file(codex_config(), "[[[ not toml");
    // Restore returns an empty list here, not an error, unlike the install, which refuses the same
    // kind of file.
    EXPECT_EQ(restore("codex"), Steps{});
    EXPECT_EQ(read_file(codex_config()), "[[[ not toml");
}

// Runs through four states of one home: no desktop configuration, a usable one, three unusable
// ones and, at the end, the restore.
TEST_F(SkillInstallTest, ClaudeInstallSetsTheEnvironmentOfAnExistingConfigOnly) {
    const std::string package_step =
        "已写入 Claude 技能目录: " + (home() / ".claude/skills/ai-image-generator").string();
    const std::string env_step = "已在 Claude Desktop 配置文件注入生图网关环境变量";

    fs::create_directories(home() / ".claude" / "skills" / "zarvo-image");
    EXPECT_EQ(install("claude"), (Steps{package_step}));
    EXPECT_FALSE(fs::exists(claude_config()));
    EXPECT_FALSE(fs::exists(home() / ".claude" / "skills" / "zarvo-image"));
    EXPECT_TRUE(check_image_skill_status("claude"));

    const std::string original = R"({"mcpServers": {"files": {"command": "npx"}}, "env": {"OTHER": "1"}})";
    write_file(claude_config(), original);
    EXPECT_EQ(install("claude"), (Steps{package_step, env_step}));
    // Compares exact text. The keys come out sorted, so "env" now precedes "mcpServers", with
    // two-space indent and no final newline; OTHER and the server entry survive.
    EXPECT_EQ(read_file(claude_config()),
              "{\n  \"env\": {\n    \"OPENAI_API_KEY\": \"sk-image-plan\",\n"
              "    \"OPENAI_BASE_URL\": \"https://api.example.test/v1/\",\n    \"OTHER\": \"1\"\n  },\n"
              "  \"mcpServers\": {\n    \"files\": {\n      \"command\": \"npx\"\n    }\n  }\n}");
    EXPECT_EQ(read_file(claude_config().string() + ".bak"), original);

    // Documents that are not a JSON object are not reshaped.
    for (const std::string odd : {"[1, 2]", "{\"env\": \"text\"}", "{ broken"}) {
        // An array, an object whose "env" is a string, and text that does not parse. Each time the
        // package is still installed, while the file keeps its bytes.
        SCOPED_TRACE(odd);
        write_file(claude_config(), odd);
        EXPECT_EQ(install("claude"), (Steps{package_step}));
        EXPECT_EQ(read_file(claude_config()), odd);
    }

    EXPECT_EQ(restore("claude"), (Steps{"已移除 Claude 生图技能目录"}));
    EXPECT_EQ(restore("claude"), Steps{});
    EXPECT_TRUE(fs::exists(claude_config())) << "restore leaves Claude Desktop's file alone";
}

// "clawbot" and "openclaw" use the same root, so each case has to leave it without a package; the
// restore at the end of the loop body does that.
TEST_F(SkillInstallTest, PlainClientsInstallIntoTheirRootsAndRestoreTwice) {
    struct PlainCase {
        std::string id;
        std::vector<std::string> roots;
        std::string install_prefix;
        std::vector<std::string> restore_steps;  // "{root}" filled per root
    };
    const std::vector<PlainCase> cases = {
        {"hermes", {".hermes/skills"}, "已写入 Hermes 技能: ", {"已移除 Hermes 技能"}},
        {"clawbot", {".openclaw/skills"}, "已写入 OpenClaw 技能: ", {"已移除 OpenClaw 技能"}},
        {"openclaw", {".openclaw/skills"}, "已写入 OpenClaw 技能: ", {"已移除 OpenClaw 技能"}},
        {"opencode",
         {".opencode/skills", ".config/opencode/skills"},
         "已写入 OpenCode 技能: ",
         {"已移除 OpenCode 技能: {root}/ai-image-generator"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        for (const auto& root : c.roots) fs::create_directories(home() / root / "zarvo-image");

        Steps expected_install;
        for (const auto& root : c.roots)
            expected_install.push_back(c.install_prefix + (home() / root / "ai-image-generator").string());
        EXPECT_EQ(install(c.id), expected_install);
        for (const auto& root : c.roots) {
            EXPECT_TRUE(fs::exists(home() / root / "ai-image-generator" / "SKILL.md"));
            EXPECT_TRUE(fs::exists(home() / root / "ai-image-generator" / "scripts" / "generate.py"));
            EXPECT_FALSE(fs::exists(home() / root / "zarvo-image"));
        }
        EXPECT_TRUE(check_image_skill_status(c.id));

        Steps expected_restore;
        for (const auto& root : c.roots) {
            // Taken by value, as the text is filled in place. For "opencode" the six characters
            // "{root}" become the full path of .opencode/skills, then of .config/opencode/skills,
            // giving two steps.
            for (std::string step : c.restore_steps) {
                if (auto at = step.find("{root}"); at != std::string::npos) {
                    step.replace(at, 6, (home() / root).string());
                }
                expected_restore.push_back(step);
            }
            if (c.roots.size() == 1) break;
        }
        EXPECT_EQ(restore(c.id), expected_restore);
        EXPECT_FALSE(check_image_skill_status(c.id));
        EXPECT_EQ(restore(c.id), Steps{});
    }
}

// One root holds just the older folder, the other just the current one. Each is reported with its
// own path, in root order.
TEST_F(SkillInstallTest, OpenCodeRestoreReportsEveryFolderItRemoves) {
    for (const char* folder : {".opencode/skills/zarvo-image", ".config/opencode/skills/ai-image-generator"}) {
        fs::create_directories(home() / folder);
    }
    EXPECT_EQ(restore("opencode"),
              (Steps{"已移除 OpenCode 技能: " + (home() / ".opencode/skills/zarvo-image").string(),
                     "已移除 OpenCode 技能: " + (home() / ".config/opencode/skills/ai-image-generator").string()}));
}

TEST_F(SkillInstallTest, UnknownClientIdsAreRefused) {
    for (const std::string id : {"OpenCode", "cursor", ""}) {
        auto installed = inject_image_skill_unified(id, kGateway, kKey, std::nullopt);
        ASSERT_FALSE(installed.has_value());
        EXPECT_EQ(installed.error(), "不支持的客户端类型: " + id);
        auto restored = restore_image_skill_unified(id);
        ASSERT_FALSE(restored.has_value());
        EXPECT_EQ(restored.error(), "不支持的客户端类型: " + id);
    }
    // A refused id leaves no trace: neither a client folder nor a snapshot appears in the home.
    EXPECT_TRUE(fs::is_empty(home()));
}

TEST_F(SkillInstallTest, PackageThatCannotBeWrittenFailsCodexAndHermes) {
    // A file where the skills root should be: the package folder cannot be created.
    write_file(home() / ".codex" / "skills", "not a folder");
    write_file(home() / ".hermes" / "skills", "not a folder");
    for (const std::string id : {"codex", "hermes"}) {
        SCOPED_TRACE(id);
        auto steps = inject_image_skill_unified(id, kGateway, kKey, std::nullopt);
        ASSERT_FALSE(steps.has_value());
        // Compares the start alone, since the rest is the reason for the failure, whose wording is
        // not fixed here.
        EXPECT_TRUE(steps.error().starts_with("创建技能目录失败 " + (home() / ("." + id) / "skills").string() +
                                              "/ai-image-generator: "))
            << steps.error();
    }
    // The package comes before the mount: when it fails, no config.toml is created that points to
    // a missing SKILL.md.
    EXPECT_FALSE(fs::exists(codex_config()));
}

}  // namespace
