// The core's update downloads against a server on loopback: fetched into a hidden temporary
// file in the download folder, checked and renamed into place at the end, opened from a
// private copy; a broken-off download continued under its id; a cancel (before, during or
// after the transfer) and the quit leave nothing behind; the next start clears what a
// crashed run left. In process, with a fake opener on PATH and images signed here.
#include <gtest/gtest.h>

#include "app/commands/command_table.hpp"
#include "app/commands/task_path.hpp"
#include "clients/installers/installer_download.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/process_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace download = clients::installer_download;
using process_tests::Calls;
using process_tests::calls_after_settling;
using process_tests::wait_for_calls;
using testing_support::FakeTools;
using testing_support::HttpConnection;
using testing_support::HttpRequest;
using testing_support::LoopbackHttp;
using testing_support::read_file;
using testing_support::reply_head;
using testing_support::requested_offset;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::write_file;

// Runs the update download in process, against a web server on the loopback interface and inside a
// throwaway home directory. The fixture points the environment at temporary folders, a fake opener
// and a fresh key pair, and the tests then drive one flow: bytes put on the server are fetched
// under an id, finished under the same id, or cancelled. The downloads known by id live in the
// tested module, not in the fixture, so they are ended after each test. What a step did is read
// from its result text, the sorted folder listing, the server's recorded requests and the opener's
// recorded calls. The last test repeats the flow through the command table.
std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Serves whatever the test put under a path; ranges answered; a path whose bytes are marked
// to break sends only half of them on its first request.
class ImageServer {
public:
    // Putting a path again replaces its bytes and sets its break mark anew. The lock is needed
    // because the server's handler reads the same map while a test may be filling it.
    void put(const std::string& path, std::string bytes, bool break_first = false) {
        std::lock_guard lock(mutex_);
        files_[path] = {std::move(bytes), break_first};
    }
    std::string url(const std::string& path) const { return server_.url(path); }
    std::vector<HttpRequest> requests() const { return server_.requests(); }

private:
    struct File {
        std::string bytes;
        bool break_next = false;
    };
    // Looks the file up and copies its bytes under the lock, then sends from the copy, so a slow
    // transfer does not hold up put() or another request.
    void answer(const HttpRequest& request, HttpConnection& connection) {
        std::string bytes;
        bool cut = false;
        {
            std::lock_guard lock(mutex_);
            auto found = files_.find(request.target);
            if (found == files_.end()) {
                (void)connection.reply(404, {}, "missing");
                return;
            }
            bytes = found->second.bytes;
            // Reading the mark also clears it, so the next request for the path, the retry, gets
            // everything it asks for.
            cut = std::exchange(found->second.break_next, false);
        }
        // A request without an offset starts at 0. An offset past the end is clamped to the size,
        // which keeps the subtraction below from wrapping around.
        const std::size_t from = std::min(requested_offset(request).value_or(0), bytes.size());
        // The length announced is that of the whole remainder even when the answer will be cut,
        // which is how the client can tell that bytes are missing. The constant ETag says the file
        // is unchanged between a first try and its continuation.
        std::map<std::string, std::string> headers{{"ETag", "\"same\""}, {"Content-Length", std::to_string(bytes.size() - from)}};
        if (from > 0) {
            // The last position is inclusive: for 1000 bytes continued from 400 this gives "bytes
            // 400-999/1000", next to a Content-Length of 600.
            headers["Content-Range"] =
                "bytes " + std::to_string(from) + "-" + std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size());
        }
        if (!connection.send(reply_head(from > 0 ? 206 : 200, headers))) return;
        // A cut answer stops halfway through what was asked for: 100000 bytes from offset 0 end
        // after 50000.
        const std::size_t end = cut ? from + (bytes.size() - from) / 2 : bytes.size();
        (void)connection.send(std::string_view(bytes).substr(from, end - from));
    }

    std::mutex mutex_;
    std::map<std::string, File> files_;
    // Declared last, so it is constructed after the mutex and the map its handler uses, and
    // destroyed before them.
    LoopbackHttp server_{[this](const HttpRequest& request, HttpConnection& connection) { answer(request, connection); }};
};

// Gives each test its own home, tools, keys and server. The folders are members, so they are there
// before the environment variables that name them and outlast those settings.
class InstallerDownload : public testing::Test {
protected:
    InstallerDownload() {
        process_tests::add_fake_tools(tools);
        fs::create_directories(downloads());
    }
    // The body runs before any member is destroyed, so the downloads end while the home folder and
    // the environment are still in place, and no id or slot is carried into a later test of the
    // same process.
    ~InstallerDownload() override { download::end_all_downloads(); }

    fs::path downloads() const { return home.path() / "Downloads"; }
    fs::path private_copies() const { return home.path() / ".cache" / "zarvo-ai" / "installers"; }

    // A signed image of `size` payload bytes that are not all alike.
    std::string signed_image(size_t size) {
        std::string payload(size, '\0');
        // The product alone repeats every 256 bytes; the i / 977 term shifts the pattern by one
        // after each 977 bytes. Byte 977 is thus 244 instead of 243. A part continued at a wrong
        // offset can then show up when the contents are compared.
        for (size_t i = 0; i < size; ++i) payload[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
        const fs::path path = keys.path() / ("image-" + std::to_string(size));
        process_tests::write_signed_image(publisher, path, payload);
        // Read back after signing, so the caller gets the image as it lies on disk. The tests
        // therefore compare with image.size() and not with the payload size they asked for.
        return read_file(path);
    }

    // Blocks until the transfer has ended and gives the number of bytes or the error text. It
    // passes an empty progress callback; progress is covered by the command table test.
    std::expected<std::uint64_t, std::string> fetch(const std::string& id, const std::string& path,
                                                    const std::string& file_name,
                                                    std::optional<std::uint64_t> size = std::nullopt) {
        return download::download({id, server.url(path), file_name, size}, {});
    }

    // The order of these members matters: the tools need tools_dir, the key pair needs keys, and
    // the environment settings below take their values from home, tools and publisher.
    TempDir home, tools_dir, keys;
    FakeTools tools{tools_dir.path()};
    process_tests::KeyPair publisher = process_tests::make_key_pair(keys.path(), "publisher");
    ScopedEnv home_env{"HOME", home.path().string()};
    ScopedEnv path_env{"PATH", tools.path_variable()};
    // Makes the check at the end of a download accept images signed with this test's own key pair.
    ScopedEnv key_env{"ZARVO_INSTALLER_PUBLIC_KEY", publisher.public_hex};
    // A cache folder set on the machine would move the private copies away from the .cache folder
    // under HOME, where private_copies() looks for them.
    ScopedEnv cache_env{"XDG_CACHE_HOME", std::nullopt};
    // A proxy configured on the machine could otherwise receive the requests meant for the
    // loopback server.
    ScopedEnv no_proxy{"http_proxy", std::nullopt}, no_all_proxy{"all_proxy", std::nullopt};
    ImageServer server;
};

TEST_F(InstallerDownload, ImageBecomesItsNameOnlyWhenFinishedThenItsCopyIsOpened) {
    const std::string image = signed_image(300'000);
    const std::string earlier = "an earlier image of the same name";
    write_file(downloads() / "Zarvo-AI-Setup.dmg", earlier);
    server.put("/Zarvo-AI-Setup.exe", image);

    // The file name is given as a whole URL ending in .exe. Only its last component counts, and
    // the ending becomes .dmg, so the result collides with the earlier image on purpose.
    auto fetched = fetch("dl-1", "/Zarvo-AI-Setup.exe", "https://host/Zarvo-AI-Setup.exe", image.size());
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(*fetched, image.size());
    // Until it is finished the image lies under a hidden temporary name; the earlier one stays.
    auto during = folder_entries(downloads());
    ASSERT_EQ(during.size(), 2u);
    // A dot sorts before letters, so the temporary file is the first of the two entries.
    EXPECT_TRUE(during[0].starts_with(".Zarvo-AI-Setup.dmg.download-")) << during[0];
    EXPECT_EQ(read_file(downloads() / "Zarvo-AI-Setup.dmg"), earlier);

    auto finished = download::finish_download("dl-1");
    const fs::path placed = downloads() / "Zarvo-AI-Setup.dmg";
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(*finished, "已成功挂载安装镜像: " + placed.string());
    EXPECT_EQ(folder_entries(downloads()), std::vector<std::string>{"Zarvo-AI-Setup.dmg"});
    EXPECT_EQ(read_file(placed), image);
    // The single argument is the path of the private copy, not that of the image in the download
    // folder.
    EXPECT_EQ(wait_for_calls(tools, "xdg-open", 1), (Calls{{(private_copies() / "Zarvo-AI-Setup.dmg").string()}}));
    EXPECT_EQ(read_file(private_copies() / "Zarvo-AI-Setup.dmg"), image);

    // A successful finish gives up the id, so a second one finds no download.
    auto again = download::finish_download("dl-1");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "未找到下载任务: dl-1");
}

TEST_F(InstallerDownload, BrokenDownloadIsContinuedUnderItsIdAndOnlyThenFinished) {
    const std::string image = signed_image(1'500'000);
    server.put("/Zarvo.AppImage", image, /*break_first=*/true);

    auto broken = fetch("dl-retry", "/Zarvo.AppImage", "Zarvo.AppImage");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("下载中断")) << broken.error();
    // Finishing too early is refused but does not drop the download: the retry below still
    // continues it.
    auto early = download::finish_download("dl-retry");
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error(), "下载任务 dl-retry 尚未完成");
    // The half that came stays, hidden, for the retry.
    auto entries = folder_entries(downloads());
    ASSERT_EQ(entries.size(), 1u);
    // The server cut at size / 2 with the same integer division, so the sizes agree for odd
    // lengths too.
    EXPECT_EQ(fs::file_size(downloads() / entries[0]), image.size() / 2);

    auto resumed = fetch("dl-retry", "/Zarvo.AppImage", "Zarvo.AppImage");
    ASSERT_TRUE(resumed) << resumed.error();
    // The open-ended range begins at the first byte not yet on disk, so the half already saved is
    // not fetched again.
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(image.size() / 2) + "-");
    EXPECT_EQ(folder_entries(downloads()), entries) << "the same temporary file was continued";
    auto finished = download::finish_download("dl-retry");
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_EQ(read_file(downloads() / "Zarvo.AppImage"), image);
}

TEST_F(InstallerDownload, TamperedOrUnsignedImageIsKeptButNeverOpened) {
    std::string tampered = signed_image(50'000);
    // Flips one bit and leaves the length alone, so the download itself succeeds and the signature
    // check has to notice the change.
    tampered[1234] ^= 0x40;
    server.put("/tampered", tampered);
    server.put("/unsigned", std::string(40'000, 'u'));
    for (const char* what : {"tampered", "unsigned"}) {
        ASSERT_TRUE(fetch(what, std::string("/") + what, "Zarvo.dmg")) << what;
        auto finished = download::finish_download(what);
        const fs::path placed = downloads() / "Zarvo.dmg";
        ASSERT_FALSE(finished) << what;
        EXPECT_TRUE(finished.error().starts_with("无法验证安装镜像的发布者签名，文件已保留但不会打开: " +
                                                 placed.string() + " ("))
            << finished.error();
        // The refused image still gets its final name and no temporary file remains. In the second
        // round the unsigned image takes the place of the tampered one, hence a single entry
        // again.
        EXPECT_EQ(folder_entries(downloads()), std::vector<std::string>{"Zarvo.dmg"}) << what;
        EXPECT_FALSE(fs::exists(private_copies() / "Zarvo.dmg")) << what;
    }
    // Lets time pass before looking, since an opener started late would be missed by an immediate
    // check.
    EXPECT_TRUE(calls_after_settling(tools, "xdg-open").empty());
}

// A cancel stops a transfer in flight and removes its file at once; one that arrives before
// its download began keeps that download from starting; one after a failure drops the saved
// part. The quit does the same for every download.
TEST_F(InstallerDownload, CancelAndQuitLeaveNothingBehind) {
    std::atomic<bool> release{false};
    // Announces 50 MB, sends 200000 bytes and then holds the connection open, so the transfer is
    // still running when the test stops it. The release flag is declared earlier because the
    // handler refers to it for as long as the server lives.
    LoopbackHttp slow([&](const HttpRequest&, HttpConnection& c) {
        if (!c.send(reply_head(200, {{"Content-Length", "50000000"}})) || !c.send(std::string(200'000, 's'))) return;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Runs the blocking download on its own thread and calls stop() from this one once the first
    // bytes are saved. The outcome is read after join(), so the two threads do not touch it at the
    // same time.
    const auto in_flight = [&](const std::string& id, auto&& stop) {
        std::expected<std::uint64_t, std::string> outcome = 0;
        std::thread transfer([&] { outcome = download::download({id, slow.url("/big"), "Big.AppImage", std::nullopt}, {}); });
        // The server holds back after its first bytes: wait until they are on disk.
        const auto saved = [&] {
            std::error_code ec;
            // The folder holds nothing but this transfer's file, so the first entry's size is the
            // progress. With no entry yet the result is 0 and the wait goes on.
            for (const auto& entry : fs::directory_iterator(downloads(), ec)) return fs::file_size(entry.path(), ec);
            return std::uintmax_t{0};
        };
        while (saved() < 200'000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop();
        // The file is gone as soon as the cancel returns, before the transfer winds down.
        EXPECT_TRUE(fs::is_empty(downloads()));
        transfer.join();
        return outcome;
    };
    for (const auto& [what, stop] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"cancel", [] { download::cancel_download("dl-slow"); }},
             {"quit", [] { download::end_all_downloads(); }},
         }) {
        SCOPED_TRACE(what);
        // Both rounds use the same id. The second one must get its bytes onto the disk before it
        // is stopped, which shows that cancelling a running transfer does not block its id for
        // later.
        auto outcome = in_flight("dl-slow", stop);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), "下载已取消");
        EXPECT_TRUE(fs::is_empty(downloads()));
        EXPECT_FALSE(download::finish_download("dl-slow"));
    }
    // Lets the handlers still waiting in the slow server return.
    release = true;

    // No download has this id yet, so the cancel has to be remembered until the fetch below
    // arrives.
    download::cancel_download("dl-early");
    auto overtaken = fetch("dl-early", "/anything", "Early.AppImage");
    ASSERT_FALSE(overtaken);
    EXPECT_EQ(overtaken.error(), "下载已取消");
    EXPECT_TRUE(fs::is_empty(downloads()));
    // The transfers above went to the slow server, so this one's list would show a request from
    // the overtaken download alone.
    EXPECT_TRUE(server.requests().empty()) << "the overtaken download never went out";

    // The broken answer leaves 50000 bytes on disk, so there is a saved part for the cancel to
    // remove.
    server.put("/half", std::string(100'000, 'h'), /*break_first=*/true);
    ASSERT_FALSE(fetch("dl-half", "/half", "Half.AppImage"));
    ASSERT_FALSE(fs::is_empty(downloads()));
    download::cancel_download("dl-half");
    EXPECT_TRUE(fs::is_empty(downloads()));
}

TEST_F(InstallerDownload, RefusedRequestsWriteNothing) {
    struct Case {
        const char* what;
        std::string id, file_name;
        std::string error;
    };
    // Each entry fails on its id or file name. For "downloads/.." the last component is "..",
    // which names no file.
    const std::vector<Case> cases{
        {"id with a slash", "../x", "B.dmg", "下载任务编号无效: ../x"},
        {"empty id", "", "B.dmg", "下载任务编号无效: "},
        {"file name without a name", "dl-c", "downloads/..", "安装镜像文件名无效: downloads/.."},
    };
    for (const auto& c : cases) {
        auto refused = fetch(c.id, "/never", c.file_name);
        ASSERT_FALSE(refused) << c.what;
        EXPECT_EQ(refused.error(), c.error) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(downloads()));
    EXPECT_TRUE(server.requests().empty());
}

// Failed downloads keep their slot (and saved part) for a retry, but only up to a bound; a
// new download of the same image replaces the earlier one instead of counting against it.
TEST_F(InstallerDownload, KeptDownloadsAreBoundedAndReplacedPerImage) {
    // Each round uses another file name, because a repeated one would replace the earlier download
    // and the bound would not be reached.
    for (std::size_t i = 0; i < download::kMaxOpenDownloads; ++i) {
        auto failed = fetch("dl-" + std::to_string(i), "/missing", "Z" + std::to_string(i) + ".AppImage");
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), "网络响应异常 (HTTP 404)");
    }
    auto refused = fetch("dl-one-more", "/missing", "Other.AppImage");
    ASSERT_FALSE(refused);
    // This error instead of the 404 shows that the bound is checked before the server's answer
    // counts.
    EXPECT_EQ(refused.error(), "同时进行的下载任务过多");

    // A new id with the file name of the first download: that one gives up its slot, so the
    // request goes out and fails with the server's 404 instead of the bound.
    auto replaced = fetch("dl-new-try", "/missing", "Z0.AppImage");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), "网络响应异常 (HTTP 404)");
    // A 404 brings no image bytes, yet each kept download has its temporary file. Replacing one
    // removed its file and added another, so the count stays at the bound.
    EXPECT_EQ(folder_entries(downloads()).size(), download::kMaxOpenDownloads);
    download::end_all_downloads();
    EXPECT_TRUE(fs::is_empty(downloads()));
}

TEST_F(InstallerDownload, StartClearsWhatAnEarlierRunLeftBehind) {
    // The suffix decides: the two names ending in eight letters or digits are cleared, while
    // "keepme" with its six is left alone. The image name in front does not matter.
    write_file(downloads() / ".Zarvo.dmg.download-a1b2c3d4", "half of an image from a crash");
    write_file(downloads() / ".Other.AppImage.download-zz99zz99", "another image's leftover");
    write_file(downloads() / ".Zarvo.dmg.download-keepme", "not a name we make");
    write_file(downloads() / "Zarvo.dmg", "a finished image stays");
    write_file(private_copies() / "Zarvo.dmg", "the copy that was opened last time");
    write_file(private_copies() / ".Zarvo.dmg.copy-q1w2e3r4", "a copy that was being made");
    // Replaces whatever the umask gave the folder with access for the owner alone.
    fs::permissions(private_copies(), fs::perms::owner_all, fs::perm_options::replace);

    download::remove_leftovers();
    EXPECT_EQ(folder_entries(downloads()), (std::vector<std::string>{".Zarvo.dmg.download-keepme", "Zarvo.dmg"}));
    EXPECT_TRUE(fs::is_empty(private_copies()));

    // Nothing is created just to be emptied.
    fs::remove_all(home.path() / ".cache");
    fs::remove_all(downloads());
    download::remove_leftovers();
    EXPECT_FALSE(fs::exists(home.path() / ".cache"));
    EXPECT_FALSE(fs::exists(downloads()));
}

TEST_F(InstallerDownload, MissingDownloadsFolderIsCreatedByTheDownload) {
    // This removes a directory only when it is empty, which holds here because the fixture has
    // just created it.
    fs::remove(downloads());
    server.put("/x", std::string(1000, 'x'));
    auto fetched = fetch("dl-x", "/x", "Zarvo.dmg");
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_TRUE(fs::is_directory(downloads()));
}

// Keeps a copy of each event, as the name arrives as a view that may not outlast the call. The
// lock is there because the command runs on the task pool, not on the test's thread.
struct RecordedEvents final : app::PageEvents {
    void send(std::string_view name, const nlohmann::json& detail) override {
        std::lock_guard lock(mutex);
        events.emplace_back(std::string(name), detail);
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
};

// The page reaches the download through the command table, on the task path, and hears of
// its progress through the page events of its call.
TEST_F(InstallerDownload, RowsOfTheCommandTableRunOnTheTaskPathAndReportProgress) {
    const std::string image = signed_image(20'000);
    server.put("/Row.exe", image);
    const app::CommandRow* start = app::find_command("download_installer");
    const app::CommandRow* finish = app::find_command("finish_installer_download");
    const app::CommandRow* cancel = app::find_command("cancel_installer_download");
    ASSERT_TRUE(start && finish && cancel);
    for (const auto* row : {start, finish, cancel}) EXPECT_EQ(row->runs_on, app::RunsOn::TaskPool) << row->name;

    RecordedEvents recorded;
    app::CommandContext context;
    context.events = &recorded;
    // The size is a floating-point number on purpose: 20000.0 is a whole number and accepted,
    // whereas 1.5 is turned down further below.
    const nlohmann::json args{{"downloadId", "row-test"},
                              {"downloadUrl", server.url("/Row.exe")},
                              {"fileName", "Row.exe"},
                              {"fileSizeBytes", 20000.0}};
    auto outcome = app::run_on_its_thread(*start, args, context);
    ASSERT_EQ(outcome.kind, app::CallOutcome::Kind::Replied) << outcome.message;
    EXPECT_EQ(outcome.reply, image.size());
    // At least one event at the start and one at the end are required; how many come in between is
    // left open.
    ASSERT_GE(recorded.events.size(), 2u);
    for (const auto& [name, detail] : recorded.events) {
        EXPECT_EQ(name, app::kInstallerProgressEvent);
        EXPECT_EQ(detail["downloadId"], "row-test");
        EXPECT_EQ(detail["total"], image.size());
    }
    EXPECT_EQ(recorded.events.front().second["received"], 0);
    EXPECT_EQ(recorded.events.back().second["received"], image.size());

    auto finished = app::run_on_its_thread(*finish, {{"downloadId", "row-test"}}, context);
    ASSERT_EQ(finished.kind, app::CallOutcome::Kind::Replied) << finished.message;
    EXPECT_EQ(finished.reply, "已成功挂载安装镜像: " + (downloads() / "Row.dmg").string());

    // The first set lacks the URL; the others carry a negative, a fractional and a textual size.
    // All four must be rejected as arguments, not reported as failed downloads.
    for (const auto& bad : {nlohmann::json{{"downloadId", "x"}, {"fileName", "Row.exe"}},
                            nlohmann::json{{"downloadId", "x"}, {"downloadUrl", "u"}, {"fileName", "f"}, {"fileSizeBytes", -1}},
                            nlohmann::json{{"downloadId", "x"}, {"downloadUrl", "u"}, {"fileName", "f"}, {"fileSizeBytes", 1.5}},
                            nlohmann::json{{"downloadId", "x"}, {"downloadUrl", "u"}, {"fileName", "f"}, {"fileSizeBytes", "9"}}}) {
        EXPECT_EQ(app::run_on_its_thread(*start, bad, context).kind, app::CallOutcome::Kind::BadArguments) << bad;
    }
    // Cancelling an id that is not open is no error: the command replies with null.
    auto cancelled = app::run_on_its_thread(*cancel, {{"downloadId", "not-open"}}, context);
    ASSERT_EQ(cancelled.kind, app::CallOutcome::Kind::Replied) << cancelled.message;
    EXPECT_TRUE(cancelled.reply.is_null());
}

}  // namespace
