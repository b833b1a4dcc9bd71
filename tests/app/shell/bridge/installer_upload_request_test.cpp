// The guard of the page's raw installer upload: only the app's own page (the session secret
// in its header), only POST, only the upload address with a file name, only pieces within
// the limit; and the replies the page reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/shell/bridge/installer_upload_request.hpp"

namespace {

using shell::check_installer_upload;
using shell::InstallerUploadRequest;

// The tests start from one upload request that passes and change it a little at a time, checking
// which HTTP status check_installer_upload gives each change and what it extracts from an accepted
// request. The path test and the JSON reply builders are checked on their own.
constexpr std::string_view kSecret = "9a11c556bfdd70eab3085490ba0d3db11d05de2f416e9d7bbc8238051542bfb3";

// The baseline that must be accepted. Each refusal case alters a new copy, so its status can be
// put down to that change alone.
InstallerUploadRequest good() {
    return {.method = "POST",
            .path = "/__installer/dl-1",
            .query = "name=Zarvo-AI-1.0.27.AppImage",
            .secret = kSecret,
            .declared_size = 1u << 20};
}

TEST(InstallerUploadRequest, AcceptsThePagesPieceAndDecodesTheFileName) {
    auto target = check_installer_upload(good(), kSecret);
    ASSERT_TRUE(target) << target.error().message;
    EXPECT_EQ(target->download_id, "dl-1");
    EXPECT_EQ(target->file_name, "Zarvo-AI-1.0.27.AppImage");

    auto request = good();
    // The query is split at & and = before percent-decoding: the encoded %26 and %3D become part
    // of the name, while the plain & ends it and other=2 is ignored.
    request.query = "name=%E6%96%B0%20%26%20x%3D1.exe&other=2";
    // A piece that does not declare its size is still accepted.
    request.declared_size.reset();
    target = check_installer_upload(request, kSecret);
    ASSERT_TRUE(target) << target.error().message;
    EXPECT_EQ(target->file_name, "新 & x=1.exe");
}

TEST(InstallerUploadRequest, RefusesEverythingElse) {
    const std::string wrong(kSecret.size(), 'a');
    // The secret without its first character, so it differs in length, where wrong differs only in
    // content.
    const std::string shorter(kSecret.substr(1));
    struct Case {
        const char* what;
        void (*change)(InstallerUploadRequest&, const std::string&, const std::string&);
        unsigned status;
    };
    // The statuses also fix the order of the checks: a GET without the secret gets 403, not 405,
    // so a caller who lacks the secret learns nothing about the method. Methods are compared with
    // case, and anything but a single id after the folder is 404.
    const std::vector<Case> cases{
        {"no secret", [](auto& r, auto&, auto&) { r.secret.reset(); }, 403},
        {"wrong secret", [](auto& r, auto& w, auto&) { r.secret = w; }, 403},
        {"a prefix of the secret", [](auto& r, auto&, auto& s) { r.secret = s; }, 403},
        {"empty secret", [](auto& r, auto&, auto&) { r.secret = ""; }, 403},
        {"no secret, not POST", [](auto& r, auto&, auto&) { r.secret.reset(); r.method = "GET"; }, 403},
        {"GET", [](auto& r, auto&, auto&) { r.method = "GET"; }, 405},
        {"PUT", [](auto& r, auto&, auto&) { r.method = "PUT"; }, 405},
        {"lower-case post", [](auto& r, auto&, auto&) { r.method = "post"; }, 405},
        {"no id", [](auto& r, auto&, auto&) { r.path = "/__installer/"; }, 404},
        {"the bare road", [](auto& r, auto&, auto&) { r.path = "/__installer"; }, 404},
        {"a deeper path", [](auto& r, auto&, auto&) { r.path = "/__installer/dl-1/../../x"; }, 404},
        {"no query", [](auto& r, auto&, auto&) { r.query.reset(); }, 400},
        {"no name", [](auto& r, auto&, auto&) { r.query = "file=a.exe"; }, 400},
        {"empty name", [](auto& r, auto&, auto&) { r.query = "name="; }, 400},
        {"too large", [](auto& r, auto&, auto&) { r.declared_size = shell::kMaxInstallerPieceBytes + 1; }, 413},
    };
    for (const auto& c : cases) {
        auto request = good();
        c.change(request, wrong, shorter);
        auto refused = check_installer_upload(request, kSecret);
        ASSERT_FALSE(refused) << c.what;
        EXPECT_EQ(refused.error().status, c.status) << c.what;
    }
    // Without a secret of its own the program accepts no upload at all.
    auto request = good();
    // Both sides are empty and would compare equal, so the empty secret has to be refused
    // explicitly.
    request.secret = "";
    EXPECT_FALSE(check_installer_upload(request, ""));
    // Exactly the limit is still a piece.
    request = good();
    // The limit is inclusive: this size passes, and one byte more got 413 in the table above.
    request.declared_size = shell::kMaxInstallerPieceBytes;
    EXPECT_TRUE(check_installer_upload(request, kSecret));
}

TEST(InstallerUploadRequest, RoadAndRepliesHaveThePieceCommandsShape) {
    EXPECT_TRUE(shell::is_installer_upload_path("/__installer/dl-1"));
    // The bare path counts as an upload path here although check_installer_upload answers it with
    // 404. The prefix must be followed by a slash or the end, which keeps /__installers.js out.
    EXPECT_TRUE(shell::is_installer_upload_path("/__installer"));
    EXPECT_FALSE(shell::is_installer_upload_path("/__installers.js"));
    EXPECT_FALSE(shell::is_installer_upload_path("/assets/__installer/x"));
    // Compared after parsing, so key order and spacing in the reply do not matter.
    EXPECT_EQ(nlohmann::json::parse(shell::upload_written_reply(3'145'728)),
              nlohmann::json({{"success", true}, {"total", 3'145'728}}));
    EXPECT_EQ(nlohmann::json::parse(shell::upload_failed_reply("写入安装镜像失败: No space left on device")),
              nlohmann::json({{"success", false}, {"message", "写入安装镜像失败: No space left on device"}}));
}

}  // namespace
