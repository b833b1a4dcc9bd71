// The update path and the notification popup through the real program, against the local
// stand-in of the service: a newer release is offered at start, downloaded by the core into
// ~/Downloads, checked and opened (by the recording fake opener), and the program ends by
// itself; a tampered image is kept but never opened; a transfer that breaks off offers a
// retry, which continues it; closing the dialog, the quit and the next start leave nothing
// of a download behind; "remind me later" keeps a start quiet; a confirmed popup stays
// confirmed.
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
    std::vector<std::string> download_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(downloads())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The hidden file a broken-off download keeps for its retry.
    bool holds_partial_download() const {
        const auto names = download_entries();
        return names.size() == 1 && names[0].starts_with(std::string(".") + kImageName + ".download-");
    }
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
    EXPECT_EQ(download_entries(), std::vector<std::string>{kImageName});
}

TEST_F(DesktopUpdate, TamperedImageIsKeptAndNotOpened) {
    ASSERT_NO_FATAL_FAILURE(start({"--installer-variant", "tampered"}));
    ASSERT_TRUE(shows("[data-testid=update-dialog]"));
    click("[data-testid=update-now]");
    ASSERT_TRUE(shows("[data-testid=update-start-error]", 120s));
    EXPECT_NE(text_of("[data-testid=update-start-error]").find("无法验证安装镜像的发布者签名"), std::string::npos)
        << text_of("[data-testid=update-start-error]");
    EXPECT_EQ(download_entries(), std::vector<std::string>{kImageName});
    EXPECT_TRUE(session->opened_addresses().empty());
    EXPECT_TRUE(app->process().running());
}

// The broken variant cuts every whole-file reply half way and answers ranges: the retry can
// only succeed by continuing from the saved half.
TEST_F(DesktopUpdate, BrokenTransferIsRetriedFromWhereItStoppedThenOpened) {
    ASSERT_NO_FATAL_FAILURE(start({"--installer-variant", "broken"}));
    ASSERT_TRUE(shows("[data-testid=update-dialog]"));
    click("[data-testid=update-now]");
    ASSERT_TRUE(shows("[data-testid=update-error]", 120s));
    EXPECT_NE(text_of("[data-testid=update-error]").find("内置下载器传输失败"), std::string::npos);
    EXPECT_TRUE(holds_partial_download()) << "the half that came is kept for the retry";
    EXPECT_TRUE(session->opened_addresses().empty());

    click("[data-testid=update-retry]");
    auto status = app->process().wait_for_exit(120s);
    app->detach();
    ASSERT_EQ(status, 0) << "the continued download was not checked, opened and followed by the exit";
    EXPECT_EQ(download_entries(), std::vector<std::string>{kImageName});
    EXPECT_EQ(fs::file_size(downloads() / kImageName), 4u * 1024 * 1024);
    EXPECT_EQ(session->opened_addresses(), std::vector<std::string>{private_copy().string()});
}

// What a download leaves: the saved part of a broken one goes when the dialog is closed, and
// at the quit; the next start clears a crashed run's temporary and the copy that was opened.
TEST_F(DesktopUpdate, NothingOfADownloadIsLeftBehind) {
    ASSERT_NO_FATAL_FAILURE(start({"--installer-variant", "broken"}));
    ASSERT_TRUE(shows("[data-testid=update-dialog]"));
    click("[data-testid=update-now]");
    ASSERT_TRUE(shows("[data-testid=update-error]", 120s));
    ASSERT_TRUE(holds_partial_download());
    click("[data-testid=update-close]");
    EXPECT_TRUE(wait_until([&] { return fs::is_empty(downloads()); }, 10s)) << "closing the dialog drops the saved part";

    // Offered again as the title bar's check button offers it (the popup may cover that).
    (void)app->page().execute("window.dispatchEvent(new Event('velorium:check-update')); return true;");
    ASSERT_TRUE(shows("[data-testid=update-now]"));
    click("[data-testid=update-now]");
    ASSERT_TRUE(shows("[data-testid=update-error]", 120s));
    ASSERT_TRUE(holds_partial_download());
    (void)app->page().execute("window.__ZARVO_BRIDGE__.invoke('exit_app'); return true;");
    ASSERT_EQ(app->process().wait_for_exit(15s), 0);
    app->detach();
    app.reset();
    EXPECT_TRUE(fs::is_empty(downloads())) << "the quit drops the saved part";

    const std::string crashed = std::string(".") + kImageName + ".download-k3j4h5g6";
    testing_support::write_file(downloads() / crashed, "what a crashed run left");
    testing_support::write_file(private_copy(), "the copy a run opened");
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(wait_until([&] { return fs::is_empty(downloads()) && !fs::exists(private_copy()); }, 10s))
        << "left: " << testing::PrintToString(download_entries());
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
