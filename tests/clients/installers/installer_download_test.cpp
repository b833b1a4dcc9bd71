// An installer image handed over piece by piece: written to a hidden temporary file in the
// Downloads folder, checked and renamed into place at the end, opened from a private copy.
// In process (a download lives between calls of one process), with a fake opener on PATH
// and images signed with a key pair made here.
#include <gtest/gtest.h>

#include <csignal>
#include <span>
#include <tuple>
#include <openssl/evp.h>
#include <sys/resource.h>

#include "app/commands/command_table.hpp"
#include "app/commands/task_path.hpp"
#include "clients/installers/installer_download.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace download = clients::installer_download;
using process_tests::Calls;
using process_tests::calls_after_settling;
using process_tests::wait_for_calls;
using testing_support::FakeTools;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class InstallerDownload : public testing::Test {
protected:
    InstallerDownload() {
        process_tests::add_fake_tools(tools);
        fs::create_directories(downloads());
    }

    fs::path downloads() const { return home.path() / "Downloads"; }
    fs::path private_copies() const { return home.path() / ".cache" / "zarvo-ai" / "installers"; }

    // A signed image of `size` payload bytes that are not all alike.
    std::string signed_image(size_t size) {
        std::string payload(size, '\0');
        for (size_t i = 0; i < size; ++i) payload[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
        const fs::path path = keys.path() / ("image-" + std::to_string(size));
        process_tests::write_signed_image(publisher, path, payload);
        return read_file(path);
    }

    // Sends `bytes` in pieces of the given sizes (the last piece takes the rest) and
    // answers the running totals the core reported.
    std::vector<std::uint64_t> send(std::string_view id, std::string_view file_name, std::string_view bytes,
                                    std::vector<size_t> sizes) {
        std::vector<std::uint64_t> totals;
        size_t at = 0;
        for (size_t i = 0; at < bytes.size(); ++i) {
            size_t size = i < sizes.size() ? sizes[i] : bytes.size() - at;
            auto total = download::append_chunk(id, file_name, base64(bytes.substr(at, size)));
            EXPECT_TRUE(total) << total.error();
            if (!total) break;
            totals.push_back(*total);
            at += size;
        }
        return totals;
    }

    TempDir home, tools_dir, keys;
    FakeTools tools{tools_dir.path()};
    process_tests::KeyPair publisher = process_tests::make_key_pair(keys.path(), "publisher");
    ScopedEnv home_env{"HOME", home.path().string()};
    ScopedEnv path_env{"PATH", tools.path_variable()};
    ScopedEnv key_env{"ZARVO_INSTALLER_PUBLIC_KEY", publisher.public_hex};
    ScopedEnv cache_env{"XDG_CACHE_HOME", std::nullopt};
};

TEST_F(InstallerDownload, PiecesBecomeTheImageOnlyWhenFinishedThenItsCopyIsOpened) {
    const std::string image = signed_image(300'000);
    const std::string earlier = "an earlier image of the same name";
    write_file(downloads() / "Zarvo-AI-Setup.dmg", earlier);

    EXPECT_EQ(send("dl-1", "Zarvo-AI-Setup.exe", image, {1, 65'535, 100'000}),
              (std::vector<std::uint64_t>{1, 65'536, 165'536, image.size()}));
    // Until it is finished the image lies under a hidden temporary name; the earlier one stays.
    auto during = folder_entries(downloads());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(during[0].starts_with(".Zarvo-AI-Setup.dmg.download-")) << during[0];
    EXPECT_EQ(read_file(downloads() / "Zarvo-AI-Setup.dmg"), earlier);

    auto finished = download::finish_download("dl-1");
    const fs::path placed = downloads() / "Zarvo-AI-Setup.dmg";
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(*finished, "已成功挂载安装镜像: " + placed.string());
    EXPECT_EQ(folder_entries(downloads()), std::vector<std::string>{"Zarvo-AI-Setup.dmg"});
    EXPECT_EQ(read_file(placed), image);
    EXPECT_EQ(wait_for_calls(tools, "xdg-open", 1), (Calls{{(private_copies() / "Zarvo-AI-Setup.dmg").string()}}));
    EXPECT_EQ(read_file(private_copies() / "Zarvo-AI-Setup.dmg"), image);

    auto again = download::finish_download("dl-1");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "未找到下载任务: dl-1");
}

// The page's raw pieces and the command's Base64 pieces land in the same download.
TEST_F(InstallerDownload, RawPiecesWriteTheSameImageAsTextPieces) {
    const std::string image = signed_image(200'000);
    const auto raw = [](std::string_view bytes) { return std::as_bytes(std::span(bytes.data(), bytes.size())); };
    std::vector<std::uint64_t> totals;
    for (size_t at = 0, i = 0; at < image.size(); at += 30'000, ++i) {
        const std::string_view piece = std::string_view(image).substr(at, 30'000);
        auto total = i % 2 == 0 ? download::append_chunk("dl-raw", "Raw.exe", raw(piece))
                                : download::append_chunk("dl-raw", "Raw.exe", base64(piece));
        ASSERT_TRUE(total) << total.error();
        totals.push_back(*total);
    }
    EXPECT_EQ(totals.back(), image.size());
    EXPECT_EQ(totals[1], 60'000u);

    const std::string_view any = "x";
    for (const auto& [id, name, error] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"../dl-raw", "Raw.exe", "下载任务编号无效: ../dl-raw"},
             {"dl-raw", "Other.exe", "下载任务 dl-raw 属于另一个文件: Raw.exe"},
         }) {
        auto refused = download::append_chunk(id, name, raw(any));
        ASSERT_FALSE(refused) << id;
        EXPECT_EQ(refused.error(), error);
    }

    auto finished = download::finish_download("dl-raw");
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(read_file(downloads() / "Raw.dmg"), image);
    EXPECT_EQ(wait_for_calls(tools, "xdg-open", 1), (Calls{{(private_copies() / "Raw.dmg").string()}}));
}

TEST_F(InstallerDownload, TamperedOrUnsignedImageIsKeptButNeverOpened) {
    std::string tampered = signed_image(50'000);
    tampered[1234] ^= 0x40;
    const std::vector<std::pair<const char*, std::string>> cases{
        {"tampered", tampered},
        {"unsigned", std::string(40'000, 'u')},
    };
    for (const auto& [what, bytes] : cases) {
        send(what, "Zarvo.dmg", bytes, {7'000});
        auto finished = download::finish_download(what);
        const fs::path placed = downloads() / "Zarvo.dmg";
        ASSERT_FALSE(finished) << what;
        EXPECT_TRUE(finished.error().starts_with("无法验证安装镜像的发布者签名，文件已保留但不会打开: " +
                                                 placed.string() + " ("))
            << finished.error();
        EXPECT_EQ(read_file(placed), bytes) << what;
        EXPECT_EQ(folder_entries(downloads()), std::vector<std::string>{"Zarvo.dmg"}) << what;
        EXPECT_FALSE(fs::exists(private_copies() / "Zarvo.dmg")) << what;
    }
    EXPECT_TRUE(calls_after_settling(tools, "xdg-open").empty());
}

TEST_F(InstallerDownload, CancelRemovesTheTemporaryFile) {
    send("dl-cancel", "Zarvo.dmg", std::string(10'000, 'x'), {4'000});
    ASSERT_EQ(folder_entries(downloads()).size(), 1u);
    download::cancel_download("dl-cancel");
    download::cancel_download("never-started");
    EXPECT_TRUE(fs::is_empty(downloads()));
    auto finished = download::finish_download("dl-cancel");
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error(), "未找到下载任务: dl-cancel");
}

TEST_F(InstallerDownload, RefusedPiecesWriteNothing) {
    auto first = download::append_chunk("dl-a", "A.dmg", "QUJD");
    ASSERT_TRUE(first) << first.error();
    struct Case {
        const char* what;
        std::string id, file_name, chunk;
        std::string error;
    };
    const std::vector<Case> cases{
        {"id with a slash", "../x", "B.dmg", "QUJD", "下载任务编号无效: ../x"},
        {"empty id", "", "B.dmg", "QUJD", "下载任务编号无效: "},
        {"URL-safe Base64", "dl-b", "B.dmg", "QUJD-RUZH", "Base64数据解析异常"},
        {"piece of another file", "dl-a", "B.dmg", "QUJD", "下载任务 dl-a 属于另一个文件: A.dmg"},
        {"file name without a name", "dl-c", "downloads/..", "QUJD", "安装镜像文件名无效: downloads/.."},
    };
    for (const auto& c : cases) {
        auto refused = download::append_chunk(c.id, c.file_name, c.chunk);
        ASSERT_FALSE(refused) << c.what;
        EXPECT_EQ(refused.error(), c.error) << c.what;
    }
    // Only the one good download's temporary file exists, still holding its one piece.
    auto entries = folder_entries(downloads());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].starts_with(".A.dmg.download-")) << entries[0];
    EXPECT_EQ(read_file(downloads() / entries[0]), "ABC");
    download::cancel_download("dl-a");
}

TEST_F(InstallerDownload, OpenDownloadsAreBounded) {
    for (std::size_t i = 0; i < download::kMaxOpenDownloads; ++i) {
        ASSERT_TRUE(download::append_chunk("dl-" + std::to_string(i), "Z.dmg", "QUJD"));
    }
    auto refused = download::append_chunk("dl-one-more", "Z.dmg", "QUJD");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "同时进行的下载任务过多");
    for (std::size_t i = 0; i < download::kMaxOpenDownloads; ++i) download::cancel_download("dl-" + std::to_string(i));
    EXPECT_TRUE(fs::is_empty(downloads()));
}

TEST_F(InstallerDownload, LeftoversOfABrokenDownloadOfTheSameImageAreCleared) {
    write_file(downloads() / ".Zarvo.dmg.download-oldstuff", "half of an image from a crash");
    write_file(downloads() / ".Other.dmg.download-keepme", "another image's leftover");
    ASSERT_TRUE(download::append_chunk("dl-new", "Zarvo.dmg", "QUJD"));
    auto entries = folder_entries(downloads());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], ".Other.dmg.download-keepme");
    EXPECT_TRUE(entries[1].starts_with(".Zarvo.dmg.download-") && entries[1] != ".Zarvo.dmg.download-oldstuff");
    download::cancel_download("dl-new");
}

TEST_F(InstallerDownload, FailedWriteEndsTheDownloadAndKeepsTheEarlierImage) {
    const std::string earlier(5000, 'e');
    write_file(downloads() / "Zarvo.dmg", earlier);
    ASSERT_TRUE(download::append_chunk("dl-full", "Zarvo.dmg", base64(std::string(4000, 'a'))));

    auto refused = [&] {
        process_tests::ScopedFileSizeLimit full_disk(8192);
        return download::append_chunk("dl-full", "Zarvo.dmg", base64(std::string(8000, 'b')));
    }();

    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "写入安装镜像失败: File too large");
    EXPECT_EQ(folder_entries(downloads()), std::vector<std::string>{"Zarvo.dmg"});
    EXPECT_EQ(read_file(downloads() / "Zarvo.dmg"), earlier);
    EXPECT_FALSE(download::finish_download("dl-full"));
}

TEST_F(InstallerDownload, MissingDownloadsFolderIsCreatedByTheFirstPiece) {
    fs::remove(downloads());
    auto appended = download::append_chunk("dl-x", "Zarvo.dmg", "QUJD");
    ASSERT_TRUE(appended) << appended.error();
    EXPECT_TRUE(fs::is_directory(downloads()));
    download::cancel_download("dl-x");
    EXPECT_TRUE(fs::is_empty(downloads())) << "the cancelled temporary is gone";
}

// The page reaches the download through the command table, one task at a time.
TEST_F(InstallerDownload, RowsOfTheCommandTableRunOnTheTaskPath) {
    const std::string image = signed_image(20'000);
    const app::CommandRow* append = app::find_command("append_installer_chunk");
    const app::CommandRow* finish = app::find_command("finish_installer_download");
    const app::CommandRow* cancel = app::find_command("cancel_installer_download");
    ASSERT_TRUE(append && finish && cancel);
    for (const auto* row : {append, finish, cancel}) EXPECT_EQ(row->runs_on, app::RunsOn::TaskPool) << row->name;

    app::CommandContext context;
    for (size_t at = 0; at < image.size(); at += 8'192) {
        auto outcome = app::run_on_its_thread(
            *append,
            {{"downloadId", "row-test"}, {"fileName", "Row.exe"}, {"chunkBase64", base64(image.substr(at, 8'192))}},
            context);
        ASSERT_EQ(outcome.kind, app::CallOutcome::Kind::Replied) << outcome.message;
        EXPECT_EQ(outcome.reply, std::min(at + 8'192, image.size()));
    }
    auto finished = app::run_on_its_thread(*finish, {{"downloadId", "row-test"}}, context);
    ASSERT_EQ(finished.kind, app::CallOutcome::Kind::Replied) << finished.message;
    EXPECT_EQ(finished.reply, "已成功挂载安装镜像: " + (downloads() / "Row.dmg").string());

    auto missing = app::run_on_its_thread(*append, {{"downloadId", "x"}, {"fileName", "Row.exe"}}, context);
    EXPECT_EQ(missing.kind, app::CallOutcome::Kind::BadArguments);
    auto cancelled = app::run_on_its_thread(*cancel, {{"downloadId", "not-open"}}, context);
    ASSERT_EQ(cancelled.kind, app::CallOutcome::Kind::Replied) << cancelled.message;
    EXPECT_TRUE(cancelled.reply.is_null());
}

}  // namespace
