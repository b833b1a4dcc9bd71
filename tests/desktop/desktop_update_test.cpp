// The update path and the notification popup through the real program, against the local
// stand-in of the service: a newer release is offered at start, downloaded in raw pieces
// into ~/Downloads, checked and opened (by the recording fake opener), and the program ends
// by itself; a tampered image is kept but never opened; a transfer that breaks off offers a
// retry; the pieces' upload road refuses strangers; "remind me later" keeps a start quiet;
// a confirmed popup stays confirmed.
#include <gtest/gtest.h>

#include "tests/desktop/support/app_under_test.hpp"
#include "tests/desktop/support/stand_in_service.hpp"

namespace {

using namespace shell_testing;

constexpr const char* kImageName = "Zarvo-AI-1.0.27-x86_64.AppImage";  // the stand-in's Linux release

class DesktopUpdate : public ::testing::Test {
protected:
    // Starts the stand-in with `service_args`, a desktop whose program trusts its key, and
    // the program pointed at it.
    void start(const std::vector<std::string>& service_args = {}) {
        auto started = StandInService::start(service_args);
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        auto desktop = DesktopSession::start({.extra_env = {{"ZARVO_INSTALLER_PUBLIC_KEY", service->installer_key()}}});
        ASSERT_TRUE(desktop) << desktop.error();
        session = std::move(*desktop);
        fs::create_directories(downloads());
        ASSERT_NO_FATAL_FAILURE(launch());
    }
    void launch() {
        auto launched = AppUnderTest::start(*session, {"--api-origin", service->origin()});
        ASSERT_TRUE(launched) << launched.error() << "\n" << session->logs();
        app = std::move(*launched);
    }
    // Ends the program the way the page does, so its local storage is written.
    void restart() {
        (void)app->page().execute("window.__ZARVO_BRIDGE__.invoke('exit_app'); return true;");
        ASSERT_EQ(app->process().wait_for_exit(15s), 0);
        app->detach();
        app.reset();
        ASSERT_NO_FATAL_FAILURE(launch());
    }
    void TearDown() override {
        if (HasFailure() && session) std::cerr << session->logs();
        app.reset();
    }

    fs::path downloads() const { return session->home() / "Downloads"; }
    fs::path private_copy() const { return session->home() / ".cache" / "zarvo-ai" / "installers" / kImageName; }

    bool shows(const std::string& css, std::chrono::milliseconds timeout = 30s) {
        return wait_until(
            [&] {
                auto found = app->page().execute("return !!document.querySelector(arguments[0]);", Json::array({css}));
                return found && *found == true;
            },
            timeout);
    }
    bool gone(const std::string& css, std::chrono::milliseconds timeout = 10s) {
        return wait_until(
            [&] {
                auto found = app->page().execute("return !!document.querySelector(arguments[0]);", Json::array({css}));
                return found && *found == false;
            },
            timeout);
    }
    std::string text_of(const std::string& css) {
        auto text = app->page().execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : '';",
                                        Json::array({css}));
        return text && text->is_string() ? text->get<std::string>() : "";
    }
    void click(const std::string& css) {
        auto element = app->page().find_element(css);
        ASSERT_TRUE(element) << css << ": " << element.error();
        auto clicked = app->page().click(*element);
        ASSERT_TRUE(clicked) << css << ": " << clicked.error();
    }

    std::unique_ptr<StandInService> service;
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(DesktopUpdate, NewerReleaseIsDownloadedCheckedOpenedAndTheProgramEnds) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(shows("[data-testid=update-dialog]"));
    EXPECT_NE(text_of("[data-testid=update-version]").find("v1.0.27"), std::string::npos);
    click("[data-testid=update-now]");

    auto status = app->process().wait_for_exit(120s);
    app->detach();
    ASSERT_EQ(status, 0) << "the program did not end by itself after starting the installer";
    const fs::path image = downloads() / kImageName;
    ASSERT_TRUE(fs::exists(image));
    EXPECT_EQ(fs::file_size(image), 4u * 1024 * 1024);
    EXPECT_EQ(session->opened_addresses(), std::vector<std::string>{private_copy().string()});
    EXPECT_EQ(testing_support::read_file(private_copy()), testing_support::read_file(image));
    // Nothing of the download is left under a temporary name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(downloads())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kImageName});
}

TEST_F(DesktopUpdate, FailedDownloadsAreShownAndNothingIsOpened) {
    struct Case {
        const char* variant;
        const char* shown;             // the dialog element that shows the failure
        const char* text;              // part of its text
        bool image_kept;
    };
    const std::vector<Case> cases{
        {"tampered", "[data-testid=update-start-error]", "无法验证安装镜像的发布者签名", true},
        {"broken", "[data-testid=update-error]", "内置下载器传输失败", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        ASSERT_NO_FATAL_FAILURE(start({"--installer-variant", c.variant}));
        ASSERT_TRUE(shows("[data-testid=update-dialog]"));
        click("[data-testid=update-now]");
        ASSERT_TRUE(shows(c.shown, 120s));
        EXPECT_NE(text_of(c.shown).find(c.text), std::string::npos) << text_of(c.shown);
        if (!c.image_kept) {
            EXPECT_TRUE(shows("[data-testid=update-retry]", 1s));
        }
        EXPECT_EQ(fs::exists(downloads() / kImageName), c.image_kept);
        // A broken download's temporary file is dropped with it.
        if (!c.image_kept) {
            EXPECT_TRUE(wait_until([&] { return fs::is_empty(downloads()); }, 10s));
        }
        EXPECT_TRUE(session->opened_addresses().empty());
        EXPECT_TRUE(app->process().running());
        TearDown();
    }
}

// The raw upload road on the page's own scheme answers only the bridge's own sender: a
// request without the session secret (whatever its method) is refused and writes nothing;
// the bridge's sender writes, and a piece above the limit is refused on the real road too.
TEST_F(DesktopUpdate, UploadRoadTakesPiecesOnlyFromTheBridge) {
    ASSERT_NO_FATAL_FAILURE(start({"--latest-version", "v1.0.26"}));
    const auto statuses = app->page().execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const address = 'zarvo://app/__installer/dl-guard?name=Guard.AppImage';
        const body = new Uint8Array([1, 2, 3]);
        const attempts = [
          { method: 'POST', body },
          { method: 'POST', body, headers: { 'X-Zarvo-Session': 'f'.repeat(64) } },
          { method: 'PUT', body },
          { method: 'GET' },
        ];
        Promise.all(attempts.map((init) => fetch(address, init).then((r) => r.status, (e) => String(e))))
          .then(done, (e) => done(String(e)));
    )JS");
    ASSERT_TRUE(statuses) << statuses.error();
    EXPECT_EQ(*statuses, Json::array({403, 403, 403, 403}));
    EXPECT_TRUE(fs::is_empty(downloads()));

    const auto sent = app->page().execute_async(R"JS(
        const done = arguments[arguments.length - 1];
        const send = window.__ZARVO_BRIDGE__.sendInstallerPiece;
        (async () => {
          const first = await send('dl-guard', 'Guard.AppImage', new Uint8Array(3000).fill(7));
          const second = await send('dl-guard', 'Guard.AppImage', new Uint8Array(5000).fill(9));
          const tooLarge = await send('dl-large', 'Large.AppImage', new Uint8Array(9 * 1024 * 1024));
          const otherFile = await send('dl-guard', 'Other.AppImage', new Uint8Array(1));
          return [first, second, tooLarge.success, otherFile];
        })().then(done, (e) => done(String(e)));
    )JS");
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_EQ((*sent)[0], Json({{"success", true}, {"total", 3000}}));
    EXPECT_EQ((*sent)[1], Json({{"success", true}, {"total", 8000}}));
    EXPECT_EQ((*sent)[2], false);
    EXPECT_EQ((*sent)[3], Json({{"success", false}, {"message", "下载任务 dl-guard 属于另一个文件: Guard.AppImage"}}));
    // Only the one accepted download is on disk, under its temporary name, with both pieces.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(downloads())) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with(".Guard.AppImage.download-")) << files[0];
    EXPECT_EQ(testing_support::read_file(files[0]), std::string(3000, '\7') + std::string(5000, '\11'));

    auto cancelled = app->page().invoke("cancel_installer_download", {{"downloadId", "dl-guard"}});
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_TRUE(wait_until([&] { return fs::is_empty(downloads()); }, 10s));
    EXPECT_TRUE(session->opened_addresses().empty());
}

TEST_F(DesktopUpdate, RemindLaterKeepsTheNextStartQuietButTheTitleBarButtonOffersItAtOnce) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(shows("[data-testid=update-dialog]"));
    click("[data-testid=update-later]");
    ASSERT_TRUE(gone("[data-testid=update-dialog]"));

    ASSERT_NO_FATAL_FAILURE(restart());
    // The start's own requests have been answered once the notification popup is up.
    ASSERT_TRUE(shows("[data-testid=notification-popup]"));
    EXPECT_FALSE(shows("[data-testid=update-dialog]", 3s));
    // The popup covers the title bar until it is put aside.
    click("[data-testid=notification-popup-close]");
    ASSERT_TRUE(gone("[data-testid=notification-popup]"));
    click("[data-testid=update-button]");
    EXPECT_TRUE(shows("[data-testid=update-dialog]"));
}

TEST_F(DesktopUpdate, NotificationPopupComesBackEachStartUntilConfirmed) {
    ASSERT_NO_FATAL_FAILURE(start({"--latest-version", "v1.0.26"}));
    ASSERT_TRUE(shows("[data-testid=notification-popup]"));
    click("[data-testid=notification-popup-close]");
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(shows("[data-testid=notification-popup]")) << "closing without confirming keeps it unread";
    click("[data-testid=notification-popup-confirm]");
    ASSERT_NO_FATAL_FAILURE(restart());
    // The sidebar has the list once the start's fetch is answered; the read mark held.
    ASSERT_TRUE(wait_until(
        [&] {
            auto read = app->page().execute("return localStorage.getItem('velorium_local_notif_reads');");
            return read && *read == "[\"notif_welcome_2026\"]";
        },
        10s));
    EXPECT_FALSE(shows("[data-testid=notification-popup]", 5s));
    EXPECT_TRUE(gone("[data-testid=unread-dot]", 1s));
}

}  // namespace
