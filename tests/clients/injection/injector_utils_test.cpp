// The shared injection helpers: model rules, provider ids, affinity ids, backup names,
// the lenient reader, and the write-only-when-changed writer.
#include "clients/injection/injector_utils.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "clients/settings.hpp"
#include "tests/support/forked_child.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace utils = clients::injector_utils;
using clients::InjectedModelItem;
using nlohmann::json;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The input is lowercased, each run of characters other than ASCII letters and digits becomes one
// underscore, and underscores at both ends go. So "My--Brand!!" gives "my_brand", and "___" gives
// nothing and falls back to "zarvo_ai". Reserved names are matched on the finished id as a whole:
// "LMStudio" becomes "lmstudio" and takes the "provider_" prefix, while "LM Studio" becomes
// "lm_studio" and "openai2" stays as it is.
TEST(InjectorUtils, SanitizeProviderId) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zarvo AI", "zarvo_ai"},
        {"zarvo-ai", "zarvo_ai"},
        {"My--Brand!!", "my_brand"},
        {"__x__", "x"},
        {"___", "zarvo_ai"},
        {"", "zarvo_ai"},
        {"  \t ", "zarvo_ai"},
        {"OpenAI", "provider_openai"},
        {"ollama", "provider_ollama"},
        {"LMStudio", "provider_lmstudio"},
        {"amazon-bedrock", "provider_amazon_bedrock"},
        {"LM Studio", "lm_studio"},
        {"openai2", "openai2"},
        {"  Brand 2 ", "brand_2"},
        {"品牌 Ünï", "n"},           // every non-ASCII character is a separator
        {"a品b", "a_b"},
        {"\xE3\x80\x80" "x" "\xE3\x80\x80", "x"},  // Unicode spaces are trimmed
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(utils::sanitize_provider_id(input), expected) << "'" << input << "'";
    }
}

// Matching ignores case and looks inside the id: "my-IMAGE" counts because "image" may stand
// anywhere, and "imagen-3" contains it too. The hyphen in "dall-e" is required, so "dalle-3" is
// taken for a text model.
TEST(InjectorUtils, IsImageModelId) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"GPT-Image-1", true}, {"dall-e-3", true},   {"imagen-3", true},       {"DALL-E-2", true},
        {"imagine-pro", false}, {"gpt-6-sol", false}, {"dalle-3", false},      {"", false},
        {"my-IMAGE", true},    {"im age", false},
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(utils::is_image_model_id(id), expected) << id;
}

// There are three outcomes: a missing or empty list gives the fallback models, a mixed list loses
// its image models, and a list with nothing but image models is an error. The last must not turn
// into the fallback, because the user did have models, only unsuitable ones.
TEST(InjectorUtils, ResolveTextModels) {
    const auto fallback = utils::get_default_fallback_models();
    // Stops the test here on a wrong size, since the next lines index up to 3.
    ASSERT_EQ(fallback.size(), 4u);
    EXPECT_EQ(fallback[0], (InjectedModelItem{"gpt-6-sol", "GPT-6 Sol"}));
    EXPECT_EQ(fallback[1], (InjectedModelItem{"gpt-6-astra", "GPT-6 Astra"}));
    EXPECT_EQ(fallback[2], (InjectedModelItem{"gpt-6-luna", "GPT-6 Luna"}));
    EXPECT_EQ(fallback[3], (InjectedModelItem{"claude-3-7-sonnet", "Claude 3.7 Sonnet"}));

    EXPECT_EQ(utils::resolve_text_models(std::nullopt), fallback);
    EXPECT_EQ(utils::resolve_text_models(std::vector<InjectedModelItem>{}), fallback);

    // Text and image models alternate, and the text ids are not in alphabetical order, so the
    // result shows that filtering keeps the given order and leaves a missing name missing.
    std::vector<InjectedModelItem> mixed = {
        {"b-text", "B"}, {"gpt-image-1", "Img"}, {"a-text", std::nullopt}, {"dall-e-3", std::nullopt}};
    auto resolved = utils::resolve_text_models(mixed);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, (std::vector<InjectedModelItem>{{"b-text", "B"}, {"a-text", std::nullopt}}));

    auto only_images = utils::resolve_text_models(
        std::vector<InjectedModelItem>{{"GPT-Image-1", std::nullopt}, {"imagen-3", "I"}});
    ASSERT_FALSE(only_images);
    EXPECT_EQ(only_images.error(), "当前套餐仅包含生图模型，禁止作为客户端主对话 Provider 注入，请切换到文本套餐");
}

// The id is the client name, "-sess-" and at most the first 16 bytes of the key, after trimming
// and after removing one leading "Bearer " or service prefix. "Bearer " is matched with its case,
// so "bearer abc" stays whole. In the case with 二, 14 letters plus a three-byte character make 17
// bytes, so the cut moves back to 14 rather than leave a broken UTF-8 sequence.
TEST(InjectorUtils, DeriveSessionAffinityId) {
    // The "one removal only" case expects prefix + "abc" uncut, which holds only while the prefix
    // is at most 13 bytes long; a longer one would run into the 16-byte limit.
    const std::string prefix(clients::settings::kServiceApiKeyPrefix);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "opencode-sess-default"},
        {"   ", "opencode-sess-default"},
        {"abcdefghijklmnopqrstuvwxyz", "opencode-sess-abcdefghijklmnop"},
        {"Bearer abcdefghijklmnopqrstuvwxyz", "opencode-sess-abcdefghijklmnop"},
        {prefix + "abcdefghijklmnopqrstuvwxyz", "opencode-sess-abcdefghijklmnop"},
        {"  short  ", "opencode-sess-short"},
        {prefix + "x", "opencode-sess-x"},
        {"Bearer " + prefix + "abc", "opencode-sess-" + prefix + "abc"},  // one removal only
        {"bearer abc", "opencode-sess-bearer abc"},
        {"abcdefghijklmn二x", "opencode-sess-abcdefghijklmn"},  // no split character
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(utils::derive_session_affinity_id("opencode", key), expected) << "'" << key << "'";
    }
}

// The extension is replaced by itself plus ".bak", with "old" standing in when there is none:
// "archive.tar.gz" keeps "archive.tar" and gets ".gz.bak". A leading dot does not start an
// extension, so ".hermesrc" counts as having none, and an extension that is not valid UTF-8 is
// dropped in favour of "old".
TEST(InjectorUtils, BackupPathNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/h/.codex/config.toml", "/h/.codex/config.toml.bak"},
        {"/h/auth.json", "/h/auth.json.bak"},
        {"/h/settings", "/h/settings.old.bak"},
        {"/h/.hermesrc", "/h/.hermesrc.old.bak"},
        {"/h/archive.tar.gz", "/h/archive.tar.gz.bak"},
        {"/h/odd.\xFF", "/h/odd.old.bak"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(utils::backup_path_for(path).string(), expected) << path;
}

TEST(InjectorUtils, ParseJsoncOrEmptyFollowsTheThreeSteps) {
    EXPECT_EQ(utils::parse_jsonc_or_empty(" "), json::object());
    EXPECT_EQ(utils::parse_jsonc_or_empty("  // c\n{\"a\": [1]}"), json({{"a", {1}}}));
    // A root that is not an object comes back unchanged, so a caller that needs an object has to
    // check for one.
    EXPECT_EQ(utils::parse_jsonc_or_empty("[true]"), json::array({true}));
    EXPECT_EQ(utils::parse_jsonc_or_empty("{\"a\": 1 /* x */}"), json({{"a", 1}})) << "read as JSON5";
    // Cut-off text yields an empty object just as blank text does; the result alone does not tell
    // a caller which of the two it was.
    EXPECT_EQ(utils::parse_jsonc_or_empty("{\"a\": "), json::object());
}

// A model is read from an object or from an array of exactly two elements. Unknown object keys are
// ignored, but a third array element is an error. A null or absent name means no name, whereas an
// empty string is kept as a name.
TEST(InjectorUtils, InjectedModelItemForms) {
    struct Case {
        const char* text;
        std::optional<InjectedModelItem> expected;  // nullopt: rejected
    };
    const std::vector<Case> cases = {
        {R"({"id": "m", "name": "M"})", InjectedModelItem{"m", "M"}},
        {R"({"id": "m"})", InjectedModelItem{"m", std::nullopt}},
        {R"({"id": "m", "name": null, "extra": 1})", InjectedModelItem{"m", std::nullopt}},
        {R"({"id": "m", "name": ""})", InjectedModelItem{"m", ""}},
        {R"(["m", "M"])", InjectedModelItem{"m", "M"}},
        {R"(["m", null])", InjectedModelItem{"m", std::nullopt}},
        {R"({"name": "M"})", std::nullopt},
        {R"({"id": 5})", std::nullopt},
        {R"({"id": null})", std::nullopt},
        {R"({"id": "m", "name": 5})", std::nullopt},
        {R"(["m"])", std::nullopt},
        {R"(["m", "M", "x"])", std::nullopt},
        {R"([1, "M"])", std::nullopt},
        {R"("m")", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each text is valid JSON, so a rejection comes from the reader and not from the parser.
        auto read = InjectedModelItem::from_json_value(json::parse(c.text));
        if (c.expected) {
            ASSERT_TRUE(read) << c.text << ": " << read.error();
            EXPECT_EQ(*read, *c.expected) << c.text;
        } else {
            EXPECT_FALSE(read) << c.text;
        }
    }
    EXPECT_EQ(InjectedModelItem::from_json_value(json::parse(R"({"name": "M"})")).error(), "missing field `id`");
}

// The result has two layers: whether the call succeeded, and inside it whether anything was
// written. That is why success is asserted first and the value is read through the dereference.
TEST(InjectorUtils, WriteIfChangedKeepsOneBackupAndSkipsIdenticalText) {
    TempDir dir;
    fs::path file = dir.path() / "deep" / "er" / "config.toml";
    auto first = utils::write_if_changed(file, "one");
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first);
    EXPECT_EQ(read_file(file), "one");
    EXPECT_FALSE(fs::exists(dir.path() / "deep" / "er" / "config.toml.bak")) << "nothing to back up yet";

    // The time is taken between the two calls, so an equal value afterwards shows that the second
    // call left the file alone.
    auto time_before = fs::last_write_time(file);
    auto same = utils::write_if_changed(file, "one");
    ASSERT_TRUE(same);
    EXPECT_FALSE(*same);
    EXPECT_EQ(fs::last_write_time(file), time_before);
    EXPECT_FALSE(fs::exists(dir.path() / "deep" / "er" / "config.toml.bak"));

    ASSERT_TRUE(utils::write_if_changed(file, "two"));
    EXPECT_EQ(read_file(file), "two");
    EXPECT_EQ(read_file(dir.path() / "deep" / "er" / "config.toml.bak"), "one");
    // The backup is overwritten at each change: after "one", "two", "three" it holds "two", and
    // "one" is gone.
    ASSERT_TRUE(utils::write_if_changed(file, "three"));
    EXPECT_EQ(read_file(dir.path() / "deep" / "er" / "config.toml.bak"), "two") << "one generation only";
}

TEST(InjectorUtils, WriteIfChangedOnInvalidUtf8FileBacksItUp) {
    TempDir dir;
    fs::path file = dir.path() / "settings";
    // These bytes cannot be read as UTF-8 text, yet the old content must survive byte for byte in
    // the backup.
    write_file(file, "\xFF\xFE");
    ASSERT_TRUE(utils::write_if_changed(file, "x"));
    EXPECT_EQ(read_file(dir.path() / "settings.old.bak"), "\xFF\xFE");
}

// The expected modes depend on the umask set first: 0666 without the bits of 022 leaves 0644.
// OwnerOnly applies just to a file that does not exist yet.
TEST(InjectorUtils, WriteIfChangedPermissions) {
    TempDir dir;
    ::umask(022);
    auto mode = [](const fs::path& p) {
        // Zeroed first, so a failed stat shows up as mode 0 instead of as random bits.
        struct stat info {};
        ::stat(p.c_str(), &info);
        // Drops the file type bits and keeps permissions, set-id and sticky bits.
        return info.st_mode & 07777;
    };
    ASSERT_TRUE(utils::write_if_changed(dir.path() / "secret.json", "k", utils::NewFileAccess::OwnerOnly));
    EXPECT_EQ(mode(dir.path() / "secret.json"), 0600u);
    ASSERT_TRUE(utils::write_if_changed(dir.path() / "plain.json", "p"));
    EXPECT_EQ(mode(dir.path() / "plain.json"), 0644u);
    // The group write bit is in neither new-file mode, so finding 0660 later proves that the old
    // bits were carried over.
    fs::permissions(dir.path() / "plain.json", static_cast<fs::perms>(0660));
    ASSERT_TRUE(utils::write_if_changed(dir.path() / "plain.json", "q", utils::NewFileAccess::OwnerOnly));
    EXPECT_EQ(mode(dir.path() / "plain.json"), 0660u) << "a replaced file keeps its bits";
    EXPECT_EQ(mode(dir.path() / "plain.json.bak"), 0660u);
}

TEST(InjectorUtils, WriteIfChangedErrors) {
    TempDir dir;
    write_file(dir.path() / "file", "x");
    // "file" is a regular file, so no folder can be created below it and the system answers
    // ENOTDIR.
    auto under_file = utils::write_if_changed(dir.path() / "file" / "sub" / "a.json", "x");
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error(), "创建目录失败: " + std::system_category().message(ENOTDIR));
    EXPECT_EQ(utils::ensure_parent_dir(dir.path() / "file" / "a.json").error(),
              "创建目录失败: " + std::system_category().message(ENOTDIR));
    // A bare file name has no parent folder to create, which counts as success.
    EXPECT_TRUE(utils::ensure_parent_dir("relative.json"));

    fs::path locked = dir.path() / "locked";
    write_file(locked / "config.toml", "old");
    // This has to come before the switch of user: the child can only reach and own the tree if it
    // was handed over while the test still had the rights to do so.
    testing_support::hand_tree_to_unprivileged_user(dir.path());
    // Mode 0555 allows listing and reading but no creating, renaming or removing of entries in the
    // folder.
    fs::permissions(locked, static_cast<fs::perms>(0555));
    // Root ignores permission bits, so the write must run without root. Dropping it in a child
    // process leaves the later tests with their rights.
    auto child = testing_support::run_in_child([&] {
        if (!testing_support::drop_root_in_child()) return std::string("could not drop root");
        auto written = utils::write_if_changed(locked / "config.toml", "new");
        return written ? std::string("written") : written.error();
    });
    EXPECT_EQ(child.output, "写入 " + (locked / "config.toml").string() + " 失败: " +
                                std::system_category().message(EACCES));
    EXPECT_EQ(read_file(locked / "config.toml"), "old");
}

}  // namespace
