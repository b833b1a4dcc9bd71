// The bridge from the real page, driven through WebDriver: replies, rejections, unknown
// commands, calls from other frames, and navigation away from the app.
#include <gtest/gtest.h>

#include "tests/desktop/support/desktop_app_test.hpp"
#include "tests/desktop/support/loopback_site.hpp"
#include "tests/desktop/support/x11_windows.hpp"

namespace {

using namespace shell_testing;

// Each test gets its own program and its own site, since gtest builds a fresh fixture per test.
// The helpers reduce a WebDriver answer to a JSON value or a bool, so a broken session shows up as
// an ordinary mismatch.
class DesktopBridge : public DesktopAppTest {
protected:
    // A fatal failure while starting makes gtest skip the test body, so the tests may use app
    // without checking it first.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_app()); }

    // Gives the settled outcome as an object: "resolved" with the value, or "rejected" with the
    // error and its JavaScript type. A WebDriver failure comes back under a key of its own, which
    // no expected outcome has, so the comparison fails and prints the reason.
    [[nodiscard]] Json invoke(const std::string& command, const Json& args = Json::object()) {
        auto result = app->page().invoke(command, args);
        return result ? *result : Json{{"webdriver error", result.error()}};
    }
    // The address alone would not reveal a reload. The mark lives on the window object and is lost
    // with the document, so the test must set it before the navigation it checks. A script that
    // fails counts as having left the app.
    [[nodiscard]] bool still_on_the_app() {
        auto state = app->page().execute("return [location.href, window.__testMark || null];");
        return state && *state == Json::array({"zarvo://app/index.html", "kept"});
    }

    LoopbackSite site;
};

TEST_F(DesktopBridge, AnswersThroughTheCommandTable) {
    struct Case {
        std::string command;
        Json args;
        Json outcome;
    };
    // An unknown extra key is ignored, a wrong type is named in the message, and command names are
    // case-sensitive: the capitalised name is simply not found.
    const std::vector<Case> cases{
        {"detect_running_client_process", {{"clientId", "codex"}}, {{"resolved", nullptr}}},
        {"detect_running_client_process", {{"clientId", "codex"}, {"extra", true}}, {{"resolved", nullptr}}},
        {"detect_running_client_process", Json::object(),
         {{"rejected", "invalid args `clientId` for command `detect_running_client_process`: missing required key"},
          {"type", "string"}}},
        {"detect_running_client_process", {{"clientId", 7}},
         {{"rejected",
           "invalid args `clientId` for command `detect_running_client_process`: expected a string, found number"},
          {"type", "string"}}},
        {"Detect_running_client_process", {{"clientId", "codex"}},
         {{"rejected", "command Detect_running_client_process not found"}, {"type", "string"}}},
        {"no_such_command", Json::object(), {{"rejected", "command no_such_command not found"}, {"type", "string"}}},
    };
    for (const auto& [command, args, outcome] : cases) EXPECT_EQ(invoke(command, args), outcome) << command;

    // A record list keeps its records' key order on the way to the page.
    const auto clients = invoke("detect_installed_clients");
    // The lines below index into the list, so a rejection has to stop the test here.
    ASSERT_TRUE(clients.contains("resolved")) << clients;
    ASSERT_EQ(clients["resolved"].size(), 5u);
    EXPECT_EQ(clients["resolved"][0]["id"], "codex");
    // The keys are listed inside the page and returned as an array, so no JSON object on the
    // test's side can reorder them before the check. If the command were rejected, done would not
    // be called and the script would end in a timeout.
    auto keys = app->page().execute_async(R"JS(
        const done = arguments[0];
        window.__ZARVO_BRIDGE__.invoke('detect_installed_clients', {}).then((list) => done(Object.keys(list[0])));
    )JS");
    ASSERT_TRUE(keys);
    EXPECT_EQ((*keys)[0], "id");

    // A command's own failure arrives as its message text.
    EXPECT_EQ(invoke("close_window"), (Json{{"resolved", nullptr}}));
    // Keep this after close_window: the refusal expected here is the one for a window that is not
    // shown.
    EXPECT_EQ(invoke("start_drag_window"),
              (Json{{"rejected", "the window is not shown, so it cannot be moved"}, {"type", "string"}}));
}

TEST_F(DesktopBridge, TheBridgeCannotBeReplacedByPageCode) {
    // Assigning to a read-only property throws in strict mode and is ignored otherwise; the try
    // blocks accept both. The second value exposes a replaced invoke: the fake returns the string
    // 'fake', whose then is undefined, so the result would be "undefined" instead of "function".
    auto result = app->page().execute(R"JS(
        const before = window.__ZARVO_BRIDGE__;
        try { window.__ZARVO_BRIDGE__ = { invoke: () => 'fake' }; } catch (e) {}
        try { before.invoke = () => 'fake'; } catch (e) {}
        return [window.__ZARVO_BRIDGE__ === before, typeof before.invoke('no_such_command').then];
    )JS");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, Json::array({true, "function"}));
}

TEST_F(DesktopBridge, RefusesCallsFromOtherFrames) {
    // Each entry is JavaScript spliced into the script below; dump() turns the address into a
    // quoted literal. Sandboxing with allow-scripts but not allow-same-origin gives the inner
    // document an opaque origin while its scripts still run.
    const std::vector<std::pair<std::string, std::string>> frames{
        {"another origin", "iframe.src = " + Json(site.url("/frame")).dump() + ";"},
        {"a sandboxed document", "iframe.sandbox = 'allow-scripts'; iframe.srcdoc = '<p>inner</p>';"},
    };
    for (const auto& [name, setup] : frames) {
        // The old probe goes first, so the selector below finds only the current one. The source
        // is set before the frame is appended, because an iframe appended empty fires load for its
        // blank document and the test would go on too early.
        auto added = app->page().execute_async(R"JS(
            const done = arguments[0];
            document.querySelectorAll('iframe.probe').forEach((old) => old.remove());
            const iframe = document.createElement('iframe');
            iframe.className = 'probe';
            iframe.onload = () => done('loaded');
            )JS" + setup + R"JS(
            document.body.append(iframe);
        )JS");
        ASSERT_TRUE(added) << name << ": " << added.error();
        auto frame = app->page().find_element("iframe.probe");
        ASSERT_TRUE(frame) << frame.error();
        ASSERT_TRUE(app->page().switch_to_frame(*frame));
        // A missing handler is reported as 'absent' and fails the comparison below: the test
        // demands a refusal from the channel itself, not just a channel that is out of reach.
        auto inside = app->page().execute_async(R"JS(
            const done = arguments[0];
            const seen = { bridge: typeof window.__ZARVO_BRIDGE__ };
            const handlers = window.webkit && window.webkit.messageHandlers;
            const handler = handlers && handlers.zarvoBridge;
            if (!handler) { seen.handler = 'absent'; done(seen); return; }
            const guessed = JSON.stringify({ secret: '0'.repeat(64), command: 'detect_running_client_process',
                                             args: { clientId: 'codex' } });
            handler.postMessage(guessed).then(
              (value) => { seen.resolved = value; done(seen); },
              (error) => { seen.rejected = String(error && error.message || error); done(seen); });
        )JS");
        // Comes before the result is checked, because later scripts run in whichever frame is
        // selected: the next round and the closing invoke need the app's own page.
        ASSERT_TRUE(app->page().switch_to_parent_frame());
        ASSERT_TRUE(inside) << name << ": " << inside.error();
        // The frame has no bridge object; posting to the channel directly is refused.
        EXPECT_EQ(*inside, (Json{{"bridge", "undefined"},
                                 {"rejected", "refused: the call did not come from the app's own page"}}))
            << name;
    }
    // The app's own frame still gets its answers.
    EXPECT_EQ(invoke("detect_running_client_process", {{"clientId", "codex"}}), (Json{{"resolved", nullptr}}));
}

TEST_F(DesktopBridge, NavigationAwayFromTheAppIsRefusedAndLinksGoToTheSystemBrowser) {
    ASSERT_TRUE(app->page().execute("window.__testMark = 'kept'; return true;"));

    // A script sending the main frame away: the outside page answers, but never replaces the app.
    ASSERT_TRUE(app->page().execute("location.href = " + Json(site.url("/scripted")).dump() + "; return true;"));
    // The recorded request proves that the navigation really reached the site, so the check that
    // follows is not passing on a script that did nothing.
    EXPECT_TRUE(wait_until([&] { return !site.requested_paths().empty(); }, 10s));
    // Nothing signals that a page was not replaced, so the test allows time for it to happen
    // before looking.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(still_on_the_app());

    // A link the user follows opens in the system browser instead.
    ASSERT_TRUE(app->page().execute(R"JS(
        const link = document.createElement('a');
        link.id = 'outside-link';
        link.textContent = 'outside';
        link.href = arguments[0];
        link.style = 'position:fixed;left:10px;top:60px;z-index:99999;font-size:30px;background:#fff';
        document.body.append(link);
        return true;
    )JS", Json::array({site.url("/clicked")})));
    auto link = app->page().find_element("#outside-link");
    ASSERT_TRUE(link) << link.error();
    ASSERT_TRUE(app->page().click(*link));
    // Comparing the whole list also catches an address opened twice, or the scripted navigation
    // being handed to the browser.
    EXPECT_TRUE(wait_until([&] { return session->opened_addresses() == std::vector<std::string>{site.url("/clicked")}; }, 10s));

    // A new window is never opened; a web address the user asked for goes to the system
    // browser. (Without a user action WebKit blocks the popup before it gets here.)
    ASSERT_TRUE(app->page().execute(R"JS(
        const button = document.createElement('button');
        button.id = 'popup-button';
        button.textContent = 'popup';
        button.style = 'position:fixed;left:10px;top:120px;z-index:99999;font-size:30px';
        button.onclick = () => window.open(arguments[0]);
        document.body.append(button);
        return true;
    )JS", Json::array({site.url("/popup")})));
    auto button = app->page().find_element("#popup-button");
    ASSERT_TRUE(button) << button.error();
    ASSERT_TRUE(app->page().click(*button));
    // The list still holds the link's address, so the popup's is the second entry and the last.
    EXPECT_TRUE(wait_until([&] { return session->opened_addresses().size() == 2; }, 10s));
    EXPECT_EQ(session->opened_addresses().back(), site.url("/popup"));

    // Leaves time for a late window or navigation to appear before the final checks.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(still_on_the_app());
    EXPECT_EQ(search_windows(*session, "^Zarvo AI - ").size(), 1u);
    // Only the scripted navigation was fetched by the app. The link and the popup were handed over
    // as addresses, so "/clicked" or "/popup" here would mean the app had loaded them as well.
    EXPECT_EQ(site.requested_paths(), std::vector<std::string>{"/scripted"});
}

}  // namespace
