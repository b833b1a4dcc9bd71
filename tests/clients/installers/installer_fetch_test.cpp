// One transfer against servers on loopback: the whole image, a connection that drops half
// way (continued with a range, or started over by a server that ignores ranges), redirects
// and their limits, a reply far larger than announced, and a proxy named by the environment.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "clients/installers/installer_fetch.hpp"
#include "tests/support/loopback_http.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace fetch = clients::installer_fetch;
using testing_support::HttpConnection;
using testing_support::HttpRequest;
using testing_support::LoopbackHttp;
using testing_support::read_file;
using testing_support::reply_head;
using testing_support::requested_offset;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Runs fetch against small HTTP servers inside the test process and compares its result, the bytes
// on disk and, where it matters, the requests the server recorded. A handler plays the server's
// part; the test passes an address, an announced size, a validator and an open temporary file. The
// fixture supplies the folder for that file and overrides the proxy variables of the surrounding
// environment. A broken transfer is taken up again by passing the same file with the validator
// from the earlier error, so those two carry the state from one call to the next.
std::string image_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The i / 977 term keeps the pattern from simply repeating every 256 bytes: byte 256 is 33536
    // & 0xFF = 0 like byte 0, but byte 1024 is (134144 + 1) & 0xFF = 1. Data written at a wrong
    // offset therefore shows up in a comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

// How a server answers: honouring ranges or not, and cutting the first reply off half way.
struct ServerRules {
    // When off, a Range header is ignored and the reply is the whole image with status 200.
    bool ranges = true;
    // The cut reply still promises its full Content-Length, which is what makes the short body a
    // broken transfer for the client.
    bool drop_first = false;
};

// Serves `image` at any path by the rules.
LoopbackHttp::Handler image_server(const std::string& image, ServerRules rules) {
    // An atomic cannot be copied, so it sits behind a shared_ptr: the lambda stays copyable and
    // its copies count the same replies.
    auto replies = std::make_shared<std::atomic<int>>(0);
    // The image is captured by reference and must outlive the server; callers here declare the
    // string first, so it is destroyed last.
    return [&image, rules, replies](const HttpRequest& request, HttpConnection& connection) {
        const bool first = (*replies)++ == 0;
        std::size_t from = 0;
        if (rules.ranges) {
            auto offset = requested_offset(request);
            // A request without If-Range counts as a match. A validator other than "v1" gets the
            // whole image, as if the file had changed since.
            const bool same = request.header("If-Range").empty() || request.header("If-Range") == "\"v1\"";
            // An offset at or past the end is ignored, so a partial reply has at least one byte to
            // send.
            if (offset && same && *offset < image.size()) from = *offset;
        }
        // The length counts from the offset on: 2000001 bytes continued at 1000000 announce
        // 1000001.
        std::map<std::string, std::string> headers{{"ETag", "\"v1\""},
                                                   {"Content-Length", std::to_string(image.size() - from)}};
        if (rules.ranges) headers["Accept-Ranges"] = "bytes";
        if (from > 0) {
            // The last position is inclusive, hence size - 1; the same example gives "bytes
            // 1000000-2000000/2000001".
            headers["Content-Range"] = "bytes " + std::to_string(from) + "-" + std::to_string(image.size() - 1) + "/" +
                                       std::to_string(image.size());
        }
        if (!connection.send(reply_head(from > 0 ? 206 : 200, headers))) return;
        // Half of what remains, rounded down: 2000001 bytes from 0 stop at 1000000.
        const std::size_t end = rules.drop_first && first ? from + (image.size() - from) / 2 : image.size();
        (void)connection.send(std::string_view(image).substr(from, end - from));
    };
}

class InstallerFetch : public testing::Test {
protected:
    clients::TemporaryFile new_file() {
        auto file = clients::TemporaryFile::create(folder.path(), "Image.AppImage", "download", 0644);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(file) << file.error();
        return std::move(*file);
    }
    std::string saved(const clients::TemporaryFile& file) { return read_file(file.path()); }

    // Outlives the temporary files made in it, which are locals of the test bodies.
    TempDir folder;
    // Downloads here go straight to loopback unless a test names a proxy.
    ScopedEnv no_https{"https_proxy", std::nullopt}, no_https_upper{"HTTPS_PROXY", std::nullopt},
        no_http{"http_proxy", std::nullopt}, no_all{"all_proxy", std::nullopt}, no_all_upper{"ALL_PROXY", std::nullopt},
        no_skip{"no_proxy", std::nullopt}, no_skip_upper{"NO_PROXY", std::nullopt};
};

TEST_F(InstallerFetch, WholeImageArrivesWithProgressFromStartToEnd) {
    const std::string image = image_bytes(3'000'000);
    LoopbackHttp server(image_server(image, {}));
    auto file = new_file();
    std::vector<fetch::Progress> reports;
    auto fetched = fetch::fetch({server.url("/Image.AppImage"), image.size(), ""}, file, nullptr,
                                [&](const fetch::Progress& progress) { reports.push_back(progress); });
    ASSERT_TRUE(fetched) << fetched.error().message;
    EXPECT_EQ(fetched->size, image.size());
    EXPECT_EQ(fetched->total, image.size());
    EXPECT_EQ(fetched->validator, "\"v1\"");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(saved(file) == image);
    // Must stop the test on failure, since front() and back() need a filled vector. Two reports
    // are the least that can show both a start and an end.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().received, 0u);
    EXPECT_EQ(reports.back().received, image.size());
    // Neighbours may be equal, but the count must not fall.
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].received, reports[i - 1].received);
    for (const auto& report : reports) EXPECT_EQ(report.total, image.size());
}

// A connection that drops half way keeps the bytes that came; the next try asks for the rest
// (with the validator, so a changed file would be sent whole) when the server answers
// ranges, and otherwise takes the whole image again. Either way the file ends up whole.
TEST_F(InstallerFetch, BrokenTransferIsContinuedOrStartedOver) {
    // The odd size makes the halves differ: 1000000 bytes arrive first and 1000001 remain, so
    // mixing up the two would be noticed.
    const std::string image = image_bytes(2'000'001);
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges ? "server answers ranges" : "server ignores ranges");
        // A new server per round also starts a new reply count, so the first request of either
        // round is the one cut short.
        LoopbackHttp server(image_server(image, {.ranges = ranges, .drop_first = true}));
        auto file = new_file();
        const fetch::Request request{server.url("/Image.AppImage"), image.size(), ""};
        auto broken = fetch::fetch(request, file, nullptr, {});
        ASSERT_FALSE(broken);
        EXPECT_TRUE(broken.error().message.starts_with("下载中断")) << broken.error().message;
        EXPECT_FALSE(broken.error().cancelled);
        // Equals the server's cut exactly: the bytes sent before the drop are kept to the last
        // one.
        EXPECT_EQ(file.size(), image.size() / 2);
        EXPECT_TRUE(saved(file) == image.substr(0, image.size() / 2));

        std::vector<fetch::Progress> reports;
        // Same address and file, now with the validator from the error. The file's current size
        // becomes the Range offset and the validator goes into If-Range, as the recorded headers
        // below confirm.
        auto resumed = fetch::fetch({request.url, request.announced_size, broken.error().validator}, file, nullptr,
                                    [&](const fetch::Progress& progress) { reports.push_back(progress); });
        ASSERT_TRUE(resumed) << resumed.error().message;
        EXPECT_TRUE(saved(file) == image);
        const auto asked = server.requests();
        // One request per call: the failed fetch does not retry by itself.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].header("Range"), "");
        // The range is asked for in both rounds, although the second server never sent
        // Accept-Ranges. Its 200 instead of 206 is what makes the client start over.
        EXPECT_EQ(asked[1].header("Range"), "bytes=" + std::to_string(image.size() / 2) + "-");
        EXPECT_EQ(asked[1].header("If-Range"), "\"v1\"");
        // A continued download reports from where it stood; one started over from nothing.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.front().received, ranges ? image.size() / 2 : 0u);
        // The total is that of the whole image even when the continued reply announces just the
        // remaining 1000001 bytes.
        EXPECT_EQ(reports.front().total, image.size());
    }
}

// Each case pairs a server with the start of the message it must cause; the rest can hold details
// such as the count of bytes received.
TEST_F(InstallerFetch, RepliesThatAreRefused) {
    const std::string small = image_bytes(100'000);
    struct Case {
        const char* what;
        LoopbackHttp::Handler handler;
        // With nullopt no size is known beforehand, and size_limit then sets no limit.
        std::optional<std::uint64_t> announced;
        std::string message_start;
    };
    const std::vector<Case> cases{
        {"an error status",
         [](const HttpRequest&, HttpConnection& c) { (void)c.reply(404, {}, "missing"); },
         std::nullopt, "网络响应异常 (HTTP 404)"},
        {"an announced length far above the version check's size",
         [&](const HttpRequest&, HttpConnection& c) {
             (void)(c.send(reply_head(200, {{"Content-Length", "20000000"}})) && c.send(small));
         },
         std::uint64_t{1'000}, "安装包大小超出预期: 服务器给出 20000000 字节，版本信息为 1000 字节"},
        {"a stream without length that keeps going",
         [](const HttpRequest&, HttpConnection& c) {
             // Without Content-Length nothing can be refused up front, so the limit has to be
             // applied to the bytes as they arrive.
             if (!c.send(reply_head(200, {}))) return;
             const std::string piece(64 * 1024, 'x');
             // Ends as soon as a send fails, as it does once the client hangs up, and after 200 *
             // 65536 = 13107200 bytes at the latest.
             for (int i = 0; i < 200 && c.send(piece); ++i) {
             }
         },
         std::uint64_t{1'000}, "安装包大小超出预期: 已收到"},
        {"a redirect to a file address",
         [](const HttpRequest&, HttpConnection& c) { (void)c.reply(302, {{"Location", "file:///etc/passwd"}}, ""); },
         std::nullopt, "拒绝跟随重定向"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackHttp server(c.handler);
        auto file = new_file();
        auto refused = fetch::fetch({server.url("/x"), c.announced, ""}, file, nullptr, {});
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message.starts_with(c.message_start)) << refused.error().message;
        // Holds for the two oversize cases. In the stream case bytes had already arrived when the
        // limit was passed, and the file must still end up empty.
        if (c.announced) {
            EXPECT_EQ(file.size(), 0u) << "a refused oversize reply is not kept";
        }
    }
}

TEST_F(InstallerFetch, FollowsAtMostFiveRedirects) {
    const std::string image = image_bytes(10'000);
    // /hop/N redirects to /hop/N-1 (relative), /hop/0 serves the image.
    LoopbackHttp server([&](const HttpRequest& request, HttpConnection& c) {
        // "/hop/5" gives 5. The relative Location "4" resolves against that path to /hop/4, so the
        // chain counts down by one.
        const int hop = std::stoi(request.target.substr(request.target.rfind('/') + 1));
        // Even hops answer 301 and odd ones 302, so a chain from 5 meets both kinds before hop 0
        // serves the image.
        if (hop == 0) (void)c.reply(200, {}, image);
        else (void)c.reply(hop % 2 == 0 ? 301 : 302, {{"Location", std::to_string(hop - 1)}}, "");
    });
    // Five is the last count that passes and six the first that fails, which pins the limit from
    // both sides.
    for (const auto& [hops, allowed] : std::vector<std::pair<int, bool>>{{5, true}, {6, false}}) {
        SCOPED_TRACE(hops);
        auto file = new_file();
        auto fetched = fetch::fetch({server.url("/hop/" + std::to_string(hops)), std::nullopt, ""}, file, nullptr, {});
        EXPECT_EQ(fetched.has_value(), allowed);
        if (allowed) {
            EXPECT_TRUE(saved(file) == image);
        } else {
            EXPECT_EQ(fetched.error().message, "重定向次数过多 (最多 5 次)");
        }
    }
}

TEST(InstallerFetchRules, RedirectsStayOnTheWebAndNeverLoseTls) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    // The mixed-case row guards the step down from https to http: a comparison that minds case
    // could miss it.
    for (const auto& c : std::vector<Case>{
             {"https://a.example/x", "https://b.example/y", true},
             {"http://a.example/x", "https://a.example/x", true},
             {"http://a.example/x", "http://b.example/y", true},
             {"https://a.example/x", "http://a.example/x", false},
             {"HTTPS://a.example/x", "HtTp://a.example/x", false},
             {"http://a.example/x", "file:///etc/passwd", false},
             {"http://a.example/x", "ftp://a.example/x", false},
         }) {
        EXPECT_EQ(fetch::redirect_allowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
    }
    // An announced size of 0 is treated like an unknown one, not as a limit of nothing.
    EXPECT_EQ(fetch::size_limit(std::nullopt), std::nullopt);
    EXPECT_EQ(fetch::size_limit(0), std::nullopt);
    // 100 MiB gives 125 + 8 = 133 MiB, or 139460608 bytes.
    EXPECT_EQ(fetch::size_limit(100u << 20), (125u << 20) + (8u << 20));
}

TEST_F(InstallerFetch, CancellingStopsTheTransferAtOnce) {
    // Written by the test and read on the server's side, hence atomic. Declared before the server,
    // so it outlives the handler that refers to it.
    std::atomic<bool> release{false};
    LoopbackHttp server([&](const HttpRequest&, HttpConnection& c) {
        // Sends a hundredth of the promised length and then holds the connection open, so the
        // client is left waiting for more when the cancel comes.
        if (!c.send(reply_head(200, {{"Content-Length", "10000000"}})) || !c.send(std::string(100'000, 'a'))) return;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    GCancellable* cancellable = g_cancellable_new();
    auto file = new_file();
    // Waits for the 100000 bytes to reach the file, so that the cancel hits a running transfer and
    // not one that has yet to start.
    std::thread cancel([&] {
        while (file.size() < 100'000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_cancellable_cancel(cancellable);
    });
    auto fetched = fetch::fetch({server.url("/slow"), std::nullopt, ""}, file, cancellable, {});
    cancel.join();
    // Set before the first ASSERT, which may leave the test early; the handler's loop would
    // otherwise go on.
    release = true;
    // The reference from g_cancellable_new is dropped last, after fetch has returned and the
    // cancelling thread, which also uses it, has been joined.
    g_object_unref(cancellable);
    ASSERT_FALSE(fetched);
    EXPECT_TRUE(fetched.error().cancelled);
    EXPECT_EQ(fetched.error().message, "下载已取消");
}

// The proxy here answers in place of the origin, so the download can only succeed through
// it: the address's host (.invalid) resolves nowhere.
TEST_F(InstallerFetch, GoesThroughTheProxyTheEnvironmentNames) {
    const std::string image = image_bytes(50'000);
    LoopbackHttp proxy([&](const HttpRequest& request, HttpConnection& c) {
        // A tunnel request is turned down, so the https case below ends in an error but still
        // leaves a recorded CONNECT.
        if (request.method == "CONNECT") (void)c.reply(502, {}, "");
        else (void)c.reply(200, {}, image);
    });
    const std::string address = "http://updates.invalid/Image.AppImage";
    {
        ScopedEnv http_proxy("http_proxy", proxy.origin());
        auto file = new_file();
        auto fetched = fetch::fetch({address, std::nullopt, ""}, file, nullptr, {});
        ASSERT_TRUE(fetched) << fetched.error().message;
        EXPECT_TRUE(saved(file) == image);
        ASSERT_EQ(proxy.requests().size(), 1u);
        // A proxy is sent the complete address as request target, where an origin server would get
        // just the path.
        EXPECT_EQ(proxy.requests()[0].target, address);
    }
    {
        // An https address asks the https proxy for a tunnel to the host.
        ScopedEnv https_proxy("https_proxy", proxy.origin().substr(std::string("http://").size()));
        auto file = new_file();
        auto fetched = fetch::fetch({"https://updates.invalid/Image.AppImage", std::nullopt, ""}, file, nullptr, {});
        ASSERT_FALSE(fetched);
        // The same proxy serves the whole test, so its count goes on: one plain request before,
        // one CONNECT now.
        ASSERT_EQ(proxy.requests().size(), 2u);
        EXPECT_EQ(proxy.requests()[1].method, "CONNECT");
        // Port 443 follows from the https scheme, as the address names none.
        EXPECT_EQ(proxy.requests()[1].target, "updates.invalid:443");
    }
    {
        // A host listed in no_proxy is reached directly (and here, not at all).
        ScopedEnv http_proxy("http_proxy", proxy.origin());
        // The entry with a leading dot matches by suffix and so covers updates.invalid.
        ScopedEnv skip("no_proxy", "localhost,.invalid");
        auto file = new_file();
        auto fetched = fetch::fetch({address, std::nullopt, ""}, file, nullptr, {});
        ASSERT_FALSE(fetched);
        // Still two, so this failure did not come from the proxy.
        EXPECT_EQ(proxy.requests().size(), 2u);
    }
}

}  // namespace
