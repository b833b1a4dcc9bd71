// Desktop notifications and the tray's figures through the real program: signed in against
// the relay stand-in, the tray shows the default plan; as its 5-hour share falls the page
// notifies through a notification service on the test's session bus (received with the
// program's name, title and body, the body escaped only for a service that reads markup),
// once per threshold, not while switched off on the settings screen; clicking one shows the
// window on the plans tab. `zarvo-ai status` reads the same share and its class meanwhile.
#include <gtest/gtest.h>

#include "tests/desktop/support/desktop_app_test.hpp"
#include "tests/desktop/support/stand_in_service.hpp"
#include "tests/desktop/support/x11_windows.hpp"

namespace {

using namespace shell_testing;

// Drives the page by script through WebDriver and checks the effects from outside it: the tray
// tooltip and the notifications over the session bus, and the output of the status command run in
// the same session. The helpers share the session, the running program and the tray item's bus
// name, all set by start(), so start() has to succeed before another helper is used. The long test
// walks one plan's share down and up again in a fixed order, where each step relies on the state
// the previous one left.
class DesktopNotifications : public DesktopAppTest {
protected:
    // The session comes first because the program runs inside it, and the tray item can register
    // only once the program is up. A failed ASSERT here leaves only this helper, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void start(NotificationService service, const std::vector<std::string>& args = {}) {
        auto started = DesktopSession::start({.tray = TrayHost::StatusNotifierWatcher, .notifications = service});
        ASSERT_TRUE(started) << started.error();
        session = std::move(*started);
        auto app_started = AppUnderTest::start(*session, args);
        ASSERT_TRUE(app_started) << app_started.error() << "\n" << session->logs();
        app = std::move(*app_started);
        auto registered = session->wait_for_registered_item(20s);
        ASSERT_TRUE(registered) << "no tray item registered";
        item = *registered;
    }

    // A WebDriver error comes back as an object, so a comparison with the expected value fails and
    // prints the error. In the polling helpers it counts as "not yet", which lets them keep
    // polling while the page reloads.
    [[nodiscard]] Json run(const std::string& script, const Json& args = Json::array()) {
        auto result = app->page().execute(script, args);
        return result ? *result : Json{{"webdriver error", result.error()}};
    }
    // The condition is pasted into a return statement, so it has to be a JavaScript expression;
    // undefined or null counts as false.
    [[nodiscard]] bool wait_for(const std::string& condition, std::chrono::milliseconds timeout = 20s) {
        return wait_until([&] { return run("return !!(" + condition + ");") == true; }, timeout);
    }
    // Returns gdbus's printed form unparsed, trailing newline included: icon name, icon pixmaps,
    // title and text. The comparisons in the tests therefore spell out that whole form.
    [[nodiscard]] std::string tooltip() {
        return session
            ->run({"gdbus", "call", "--session", "--dest", item, "--object-path", "/StatusNotifierItem", "--method",
                   "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip"})
            .out;
    }
    // The default plan's 5-hour share becomes `percent`, as a subscription load would bring it.
    void set_share(double percent) {
        // Only the plan whose id equals defaultPlanId gets new objects, and the other quota fields
        // are copied over. With no such plan, nothing changes and the script still returns true.
        ASSERT_EQ(run(R"JS(
            const store = window.__appStore;
            store.setState((s) => ({ plans: s.plans.map((p) => p.id === s.defaultPlanId
                ? { ...p, sliding5hQuota: { ...p.sliding5hQuota, percent: arguments[0] } } : p) }));
            return true;
        )JS", Json::array({percent})), true);
    }
    // Null after 15 seconds without a notification, so callers check is_object() before reading
    // fields with at().
    [[nodiscard]] Json next_notification() {
        auto line = session->wait_for_notification(15s);
        return line ? Json::parse(*line) : Json();
    }
    // Has the test's notification service act as if the user had clicked: it is given the id it
    // assigned and the "default" action key.
    void invoke_action(const Json& notification) {
        const auto result = session->run({"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                                          "--object-path", "/org/freedesktop/Notifications", "--method",
                                          "org.zarvo.test.NotificationService.InvokeAction",
                                          std::to_string(notification.at("id").get<unsigned>()), "default"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
    }
    // What `zarvo-ai status --json` says, with its exit status under "exit".
    [[nodiscard]] Json status() {
        const auto result = session->run({testing_support::zarvo_executable(), "status", "--json"});
        // Parsing without exceptions gives a discarded value for output that is not JSON; it is
        // not an object, so it gets no "exit" and status_reaches() simply tries again.
        Json parsed = Json::parse(result.out, nullptr, false);
        if (parsed.is_object()) parsed["exit"] = result.exit_status;
        return parsed;
    }
    [[nodiscard]] bool status_reaches(const char* quota_class, int percentage) {
        return wait_until([&] {
            const Json now = status();
            return now.is_object() && now["class"] == quota_class && now["percentage"] == percentage && now["exit"] == 0;
        }, 10s);
    }
    // dump() keeps the JSON quotes, hence the "\"plans\"" in comparisons, and it also prints an
    // error object where get<std::string>() would throw.
    [[nodiscard]] std::string active_tab() { return run("return window.__appStore.getState().activeTab;").dump(); }

    std::string item;
};

TEST_F(DesktopNotifications, SignedInTheTrayShowsTheDefaultPlanAndThresholdsNotifyOncePerWindow) {
    auto relay = StandInService::start({"--latest-version", "v" ZARVO_APP_VERSION});
    ASSERT_TRUE(relay) << relay.error();
    ASSERT_NO_FATAL_FAILURE(start(NotificationService::PlainText, {"--api-origin", (*relay)->origin()}));
    // Switched off before signing in: the real figures of the first load tell nothing.
    ASSERT_EQ(run("localStorage.setItem('zarvo_quota_alerts', 'off'); "
                  "localStorage.setItem('velorium_local_notif_reads', JSON.stringify(['notif_welcome_2026', 'ntf_gateway_maintenance'])); "
                  "window.__reloaded = true; setTimeout(() => location.reload(), 0); return true;"),
              true);
    // The mark was set on the old window object, so its absence shows that the reloaded page is
    // the one answering. Without it the old page, still complete, could satisfy the wait.
    ASSERT_TRUE(wait_for("!window.__reloaded && window.__appStore && document.readyState === 'complete'", 30s));
    EXPECT_EQ(tooltip(), "(<('', @a(iiay) [], 'Zarvo AI - 极简 AI 订阅加速与客户端中控', '')>,)\n");

    // login() is asynchronous: the script returns at once and its result is left in
    // window.__signedIn for the next wait to poll.
    ASSERT_EQ(run("window.__appStore.getState().login('demo@example.com', 'zarvo-demo-2026').then((ok) => { window.__signedIn = ok; }); return true;"), true);
    ASSERT_TRUE(wait_for("window.__signedIn === true && window.__appStore.getState().plans.length > 0", 30s)) << session->logs();
    // Later loads would bring the service's own figures back; the test sets them instead.
    ASSERT_EQ(run("window.__appStore.setState({ loadUserSubscriptions: async () => {} }); return true;"), true);
    const std::string name = run(R"JS(
        const s = window.__appStore.getState();
        return (s.plans.find((p) => p.id === s.defaultPlanId) || s.plans[0]).planName;
    )JS").get<std::string>();
    // The text stops before the figure because the service's own share is not known here; "100%"
    // is appended once the test has set it.
    const std::string figures = "'Zarvo AI · " + name + " · 5 小时额度 ";
    ASSERT_TRUE(wait_until([&] { return tooltip().starts_with("(<('', @a(iiay) [], " + figures); }, 10s)) << tooltip();

    // Starts from a full share while alerts are still off, so the later drop to 12 is what crosses
    // the first threshold.
    ASSERT_NO_FATAL_FAILURE(set_share(100));
    ASSERT_TRUE(wait_until([&] { return tooltip().starts_with("(<('', @a(iiay) [], " + figures + "100%"); }, 10s)) << tooltip();

    // The switch on the settings screen turns the notifications on.
    ASSERT_EQ(run("window.__appStore.getState().setActiveTab('settings'); return true;"), true);
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=desktop-alerts-panel] [role=switch]')"));
    auto toggle = app->page().find_element("[data-testid=desktop-alerts-panel] [role=switch]");
    ASSERT_TRUE(toggle) << toggle.error();
    ASSERT_TRUE(app->page().click(*toggle));
    ASSERT_TRUE(wait_for("window.__appStore.getState().quotaAlertsEnabled === true"));
    EXPECT_EQ(run("return localStorage.getItem('zarvo_quota_alerts');"), "on");

    // 12 is below 20 but above 5, so only the first threshold is crossed.
    ASSERT_NO_FATAL_FAILURE(set_share(12));
    const Json low = next_notification();
    ASSERT_TRUE(low.is_object()) << session->logs();
    EXPECT_EQ(low.at("app_name"), "Zarvo AI");
    EXPECT_EQ(low.at("desktop_entry"), "zarvo-ai");
    EXPECT_EQ(low.at("summary"), "5 小时额度已不足 20%");
    EXPECT_TRUE(low.at("body").get<std::string>().starts_with(name + " · 5 小时额度 12%")) << low.dump();
    EXPECT_EQ(low.at("actions"), (Json{"default", "显示 Zarvo AI 主界面"}));
    // A replaces_id of 0 means a new notification; a later one carrying this id takes its place.
    EXPECT_EQ(low.at("replaces_id"), 0);
    EXPECT_TRUE(status_reaches("low", 12)) << status().dump();
    EXPECT_TRUE(status().value("text", "").starts_with(name + " · 5h 12%")) << status().dump();

    // Further down in the same window: nothing at 11 %, the 5 % notice replaces the first.
    ASSERT_NO_FATAL_FAILURE(set_share(11));
    // 3 is below 5. A notice sent for 11 would show up in the checks below, which expect the 5 %
    // summary.
    ASSERT_NO_FATAL_FAILURE(set_share(3));
    const Json critical = next_notification();
    ASSERT_TRUE(critical.is_object());
    EXPECT_EQ(critical.at("summary"), "5 小时额度即将用尽（不足 5%）");
    EXPECT_EQ(critical.at("replaces_id"), low.at("id"));
    EXPECT_TRUE(status_reaches("critical", 3)) << status().dump();

    // Clicked while the window is hidden on another tab: it comes back on the plans tab.
    EXPECT_EQ(app->page().invoke("close_window").value_or(Json()), (Json{{"resolved", nullptr}}));
    // The window must be seen hidden first, or the later wait for it to be viewable would pass
    // without the click having done anything.
    ASSERT_TRUE(wait_viewable(*session, app->window(), false));
    ASSERT_EQ(active_tab(), "\"settings\"");
    ASSERT_NO_FATAL_FAILURE(invoke_action(critical));
    EXPECT_TRUE(wait_viewable(*session, app->window(), true));
    EXPECT_TRUE(wait_until([&] { return active_tab() == "\"plans\""; }, 10s)) << active_tab();

    // Used up, then refilled: one more notice.
    ASSERT_NO_FATAL_FAILURE(set_share(0));
    // Waiting for "empty" also keeps the two changes apart, so 0 has been taken in before the
    // refill to 100.
    EXPECT_TRUE(status_reaches("empty", 0)) << status().dump();
    ASSERT_NO_FATAL_FAILURE(set_share(100));
    const Json refilled = next_notification();
    ASSERT_TRUE(refilled.is_object());
    EXPECT_EQ(refilled.at("summary"), "5 小时额度已刷新，可以继续使用");
    EXPECT_EQ(refilled.at("replaces_id"), 0) << "the clicked notice is gone from the desktop";

    // Signed out, the tray has its plain title again.
    ASSERT_EQ(run("window.__appStore.getState().logout(); return true;"), true);
    EXPECT_TRUE(wait_until([&] { return tooltip() == "(<('', @a(iiay) [], 'Zarvo AI - 极简 AI 订阅加速与客户端中控', '')>,)\n"; }, 10s))
        << tooltip();
    // The whole object is compared, so an extra field would fail too; "exit" is the command's exit
    // status, added by status().
    EXPECT_EQ(status(), (Json{{"text", "Zarvo AI: signed out"}, {"tooltip", "Zarvo AI - 极简 AI 订阅加速与客户端中控"},
                              {"class", "signed-out"}, {"percentage", 0}, {"exit", 3}}));
}

TEST_F(DesktopNotifications, TextsAreShownAsTheyAreAndAClickTellsThePageWhichOne) {
    struct Case {
        NotificationService service;
        const char* body;
    };
    // The same body is sent in both cases; only the text the service should receive differs.
    const std::vector<Case> cases{
        {NotificationService::PlainText, "Pro <b>月卡</b> & 5%"},
        {NotificationService::BodyMarkup, "Pro &lt;b&gt;月卡&lt;/b&gt; &amp; 5%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_NO_FATAL_FAILURE(start(c.service));
        // The listener has to be in place before the click, or the event would be missed and
        // __clicked would stay unset.
        ASSERT_EQ(run("window.addEventListener('zarvo:notification-activated', (e) => { window.__clicked = e.detail.id; }); return true;"), true);
        // Quotes, a closing script tag and a backslash would break a script they were pasted into
        // unescaped; the id must come back character for character.
        const std::string id = "quota-\"'</script>\\";
        EXPECT_EQ(app->page().invoke("show_notification", {{"id", id}, {"title", "<i>T</i>"}, {"body", "Pro <b>月卡</b> & 5%"}})
                      .value_or(Json()),
                  (Json{{"resolved", nullptr}}));
        const Json shown = next_notification();
        ASSERT_TRUE(shown.is_object()) << session->logs();
        EXPECT_EQ(shown.at("summary"), "<i>T</i>");
        EXPECT_EQ(shown.at("body"), c.body);
        ASSERT_NO_FATAL_FAILURE(invoke_action(shown));
        EXPECT_TRUE(wait_until([&] { return run("return window.__clicked || null;") == id; }, 10s));
        // Ends this case's session and program before the next start(). The framework calls
        // TearDown() again after the test, so it has to cope with running twice.
        TearDown();
    }
}

TEST_F(DesktopNotifications, WithoutANotificationServiceTheCommandSaysSo) {
    ASSERT_NO_FATAL_FAILURE(start(NotificationService::None));
    const Json reply = app->page().invoke("show_notification", {{"id", "a"}, {"title", "T"}, {"body", "B"}}).value_or(Json());
    ASSERT_TRUE(reply.contains("rejected")) << reply.dump();
    EXPECT_TRUE(reply.at("rejected").get<std::string>().starts_with("no desktop notification service answers: ")) << reply.dump();
    // A title of one space counts as missing. The title message comes back although no service is
    // there either, so the title problem takes precedence.
    const Json untitled = app->page().invoke("show_notification", {{"id", "a"}, {"title", " "}, {"body", "B"}}).value_or(Json());
    EXPECT_EQ(untitled.value("rejected", ""), "a notification needs a title");
    EXPECT_TRUE(app->process().running());
}

}  // namespace
