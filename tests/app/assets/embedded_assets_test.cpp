// The embedded page: every file of the page folder is inside the executable and unpacks
// to its exact bytes; MIME types; request paths; damaged files; the build-time generator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

#include "app/assets/asset_catalogue.hpp"
#include "app/assets/mime_types.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using app::assets::AssetCatalogue;
using app::assets::EmbeddedFile;
using app::assets::Encoding;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;
using testing_support::write_file;

TEST(EmbeddedPage, HoldsEveryFileOfThePageFolderWithItsExactBytes) {
    const fs::path folder = ZARVO_EMBEDDED_PAGE_DIR;
    auto catalogue = AssetCatalogue::load(app::assets::page_files(), "index.html");
    ASSERT_TRUE(catalogue) << catalogue.error();
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const auto path = fs::relative(entry.path(), folder).generic_string();
        on_disk.insert(path);
        const EmbeddedFile* file = catalogue->find(path);
        ASSERT_NE(file, nullptr) << path << " is not embedded";
        auto bytes = AssetCatalogue::unpack(*file);
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(*bytes, read_file(entry.path())) << path;
        EXPECT_EQ(file->mime_type, app::assets::mime_type_for(path));
    }
    EXPECT_EQ(catalogue->files().size(), on_disk.size());
    const EmbeddedFile* index = catalogue->find("index.html");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->encoding, Encoding::Zstd);
    EXPECT_LT(index->stored.size(), index->size);
}

TEST(EmbeddedIcons, HoldTheThreeWindowIconSizes) {
    std::set<std::string> names;
    for (const auto& file : app::assets::icon_files()) {
        names.insert(std::string(file.path));
        EXPECT_EQ(file.mime_type, "image/png");
        auto bytes = AssetCatalogue::unpack(file);
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(*bytes, read_file(testing_support::source_dir() / "icons" / std::string(file.path)));
    }
    EXPECT_EQ(names, (std::set<std::string>{"128x128.png", "128x128@2x.png", "32x32.png"}));
}

// Each quota level of the tray in each panel size, as drawn: a missing one would quietly
// leave the tray on the normal icon.
TEST(EmbeddedTrayIcons, HoldEachLevelInEachPanelSizeAsDrawn) {
    std::set<std::string> names;
    for (const auto& file : app::assets::tray_level_files()) {
        names.insert(std::string(file.path));
        auto bytes = AssetCatalogue::unpack(file);
        ASSERT_TRUE(bytes) << bytes.error();
        EXPECT_EQ(*bytes, read_file(testing_support::source_dir() / "icons/tray" / std::string(file.path)));
        // The PNG header's width and height (big-endian, bytes 16 to 23) match the name.
        ASSERT_GE(bytes->size(), 24u);
        const auto number = [&](size_t at) {
            return (static_cast<unsigned char>((*bytes)[at]) << 24) | (static_cast<unsigned char>((*bytes)[at + 1]) << 16) |
                   (static_cast<unsigned char>((*bytes)[at + 2]) << 8) | static_cast<unsigned char>((*bytes)[at + 3]);
        };
        const std::string path(file.path);
        const auto size = std::to_string(number(16));
        EXPECT_EQ(number(16), number(20)) << path;
        EXPECT_TRUE(path.ends_with("-" + size + ".png")) << path << " is " << size << " px";
    }
    std::set<std::string> expected;
    for (const char* level : {"low", "critical", "empty"}) {
        for (const char* size : {"16", "22", "24", "32", "48", "64"}) {
            expected.insert(std::string("zarvo-ai-") + level + "-" + size + ".png");
        }
    }
    EXPECT_EQ(names, expected);
}

TEST(MimeTypes, FollowTheExtensionCaseInsensitively) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"index.html", "text/html"},
        {"assets/index-4f2a.js", "text/javascript"},
        {"assets/chunk.mjs", "text/javascript"},
        {"assets/index-91cc.css", "text/css"},
        {"logo.svg", "image/svg+xml"},
        {"images/PHOTO.PNG", "image/png"},
        {"fonts/noto.woff2", "font/woff2"},
        {"manifest.webmanifest", "application/manifest+json"},
        {"assets/index.js.map", "application/json"},
        {"favicon.ico", "image/x-icon"},
        {"LICENSE", "application/octet-stream"},
        {".hidden", "application/octet-stream"},
        {"archive.tar.zst", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(app::assets::mime_type_for(name), type) << name;
    EXPECT_TRUE(app::assets::is_text_mime_type("text/javascript"));
    EXPECT_TRUE(app::assets::is_text_mime_type("image/svg+xml"));
    EXPECT_FALSE(app::assets::is_text_mime_type("image/png"));
}

// A small catalogue of plain files, for the request rules.
const unsigned char kText[] = {'o', 'k'};
const EmbeddedFile kPlainFiles[] = {
    {"assets/app.js", "text/javascript", 2, kText, Encoding::Plain},
    {"index.html", "text/html", 2, kText, Encoding::Plain},
    {"logo.svg", "image/svg+xml", 2, kText, Encoding::Plain},
};

TEST(AssetCatalogue, ResolvesRequestPathsWithClientSideRoutes) {
    auto catalogue = AssetCatalogue::load(kPlainFiles, "index.html");
    ASSERT_TRUE(catalogue) << catalogue.error();
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/", "index.html"},
        {"", "index.html"},
        {"/index.html", "index.html"},
        {"/assets/app.js", "assets/app.js"},
        {"/logo.svg", "logo.svg"},
        {"/settings", "index.html"},         // a route of the page
        {"/plans/details", "index.html"},    // a nested route
        {"/missing.js", ""},                 // a file that is not there
        {"/assets/none.css", ""},
        {"/assets/../index.html", ""},       // no path games: only exact names exist
    };
    for (const auto& [request, expected] : cases) {
        const EmbeddedFile* file = catalogue->resolve_request(request);
        EXPECT_EQ(file != nullptr ? std::string(file->path) : std::string(), expected) << request;
    }
}

TEST(AssetCatalogue, RefusesADamagedOrIncompletePage) {
    auto index = *AssetCatalogue::load(app::assets::page_files(), "index.html")->find("index.html");

    EmbeddedFile wrong_size = index;
    wrong_size.size += 1;
    const EmbeddedFile wrong_size_files[] = {wrong_size};
    auto loaded = AssetCatalogue::load(wrong_size_files, "index.html");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "embedded file index.html is damaged");

    auto missing = AssetCatalogue::load(kPlainFiles, "start.html");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the embedded page has no start.html");

    // A cut-off stream still has a sound header, so it is caught when unpacked.
    EmbeddedFile truncated = index;
    truncated.stored = truncated.stored.first(truncated.stored.size() / 2);
    auto unpacked = AssetCatalogue::unpack(truncated);
    ASSERT_FALSE(unpacked);
    EXPECT_TRUE(unpacked.error().starts_with("cannot unpack index.html")) << unpacked.error();
}

TEST(EmbedTool, RewritesItsOutputOnlyWhenTheFilesChange) {
    TempDir dir;
    write_file(dir.path() / "page" / "index.html", "<!doctype html><title>t</title>");
    write_file(dir.path() / "page" / "assets" / "app.js", std::string(4000, 'a'));
    const fs::path out = dir.path() / "out.cpp";
    const std::vector<std::string> command{ZARVO_EMBED_TOOL, "--function", "page_files", "--require", "index.html",
                                           "--out", out.string(), (dir.path() / "page").string()};

    auto first = run_program(command);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    const std::string generated = read_file(out);
    EXPECT_NE(generated.find("{\"assets/app.js\", \"text/javascript\", 4000u,"), std::string::npos);
    EXPECT_NE(generated.find("{\"index.html\", \"text/html\", 31u,"), std::string::npos);
    EXPECT_NE(generated.find("Encoding::Zstd"), std::string::npos);

    // An unchanged page leaves the file (and so the build) alone.
    const auto old_time = fs::last_write_time(out) - std::chrono::hours(1);
    fs::last_write_time(out, old_time);
    ASSERT_EQ(run_program(command).exit_status, 0);
    EXPECT_EQ(fs::last_write_time(out), old_time);

    write_file(dir.path() / "page" / "assets" / "app.js", "changed");
    ASSERT_EQ(run_program(command).exit_status, 0);
    EXPECT_NE(fs::last_write_time(out), old_time);
    EXPECT_NE(read_file(out).find("{\"assets/app.js\", \"text/javascript\", 7u,"), std::string::npos);
}

TEST(EmbedTool, FailsTheBuildWhenThePageIsMissingOrIncomplete) {
    TempDir dir;
    write_file(dir.path() / "page" / "other.html", "x");
    const fs::path out = dir.path() / "out.cpp";
    auto no_index = run_program({ZARVO_EMBED_TOOL, "--function", "f", "--require", "index.html", "--out", out.string(),
                                 (dir.path() / "page").string()});
    EXPECT_EQ(no_index.exit_status, 1);
    EXPECT_NE(no_index.err.find("index.html is missing"), std::string::npos) << no_index.err;
    EXPECT_FALSE(fs::exists(out));

    auto no_folder = run_program({ZARVO_EMBED_TOOL, "--function", "f", "--out", out.string(),
                                  (dir.path() / "absent").string()});
    EXPECT_EQ(no_folder.exit_status, 1);
    EXPECT_NE(no_folder.err.find("no such file or directory"), std::string::npos) << no_folder.err;
}

}  // namespace
