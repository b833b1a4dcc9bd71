// The client centre through the real program, as a user drives it: sign in against the local
// relay stand-in, bind a fake Codex with the file picker, configure and start it in one
// click, switch its 1M context, follow the background sync, and see failures reported. The
// desktop has recording fakes of pkill, pgrep, ps, zenity, gio and xdg-open first on PATH
// (never the real pkill: its patterns would match unrelated processes).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop_app_test.hpp"
#include "spawned_process.hpp"

namespace {

using namespace shell_testing;
using Clock = std::chrono::steady_clock;

// Every fake appends its name and arguments to tools.log beside the home folder. Once the fake
// client has started (client-started.txt exists) the process tools report Codex running.
constexpr const char* kRecord = R"SH(#!/bin/sh
root="$(cd "$(dirname "$0")/.." && pwd)"
printf '%s' "$(basename "$0")" >> "$root/tools.log"
for word in "$@"; do printf ' [%s]' "$word" >> "$root/tools.log"; done
printf '\n' >> "$root/tools.log"
)SH";

constexpr const char* kFakePs = R"SH(
if [ -f "$root/client-started.txt" ]; then
  if [ "$1" = "-eo" ]; then printf 'COMMAND\ncodex\n'; else printf '%s\n' "$(cat "$root/client-path.txt")"; fi
else
  [ "$1" = "-eo" ] && printf 'COMMAND\n'
fi
exit 0
)SH";

constexpr const char* kFakePgrep = R"SH(
[ -f "$root/client-started.txt" ] && case "$*" in *odex*) echo 4242; exit 0;; esac
exit 1
)SH";

// The picker answers the path the test put in picker-answer.txt.
constexpr const char* kFakeZenity = R"SH(
cat "$root/picker-answer.txt"
)SH";

// The fake client records each start and exits.
constexpr const char* kFakeClient = R"SH(#!/bin/sh
root="$(cat "$(dirname "$0")/root.txt")"
date +%s%N >> "$root/client-started.txt"
)SH";

class DesktopClients : public DesktopAppTest {
protected:
    void SetUp() override {
        auto started = DesktopSession::start({});
        ASSERT_TRUE(started) << started.error();
        session = std::move(*started);
        install_fake("pkill", "exit 1\n");
        install_fake("pgrep", kFakePgrep);
        install_fake("ps", kFakePs);
        install_fake("zenity", kFakeZenity);
        install_fake("gio", "exit 0\n");
        ASSERT_NO_FATAL_FAILURE(start_relay());
    }
    void TearDown() override {
        DesktopAppTest::TearDown();
        relay.stop();
    }

    void install_fake(const std::string& name, const std::string& body) {
        const fs::path path = session->dir() / "bin" / name;
        testing_support::write_file(path, std::string(kRecord) + body);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    }

    void start_relay() {
        const fs::path service = fs::path(ZARVO_SOURCE_DIR) / "devservice";
        auto process = SpawnedProcess::start(
            {"node", "--import", (service / "node_modules/tsx/dist/esm/index.mjs").string(), (service / "src/main.ts").string(),
             "--port", "0", "--data", (session->dir() / "relay-state.json").string(),
             // The program's own version: no update offer covers the page.
             "--latest-version", "v" ZARVO_APP_VERSION},
            {}, {session->log("devservice"), true});
        ASSERT_TRUE(process) << process.error();
        relay = std::move(*process);
        auto line = relay.read_line(60s);
        const std::string prefix = "devservice listening on ";
        ASSERT_TRUE(line && line->starts_with(prefix)) << session->logs();
        origin = line->substr(prefix.size());
    }

    void open_app() {
        auto started = AppUnderTest::start(*session, {"--api-origin", origin});
        ASSERT_TRUE(started) << started.error() << "\n" << session->logs();
        app = std::move(*started);
        ASSERT_NO_FATAL_FAILURE(put_start_up_notices_aside());
    }

    // The start-up notices (the built-in one, and the stand-in's after sign-in) pop up over the
    // page until read; these flows are about the clients, so they start with both read.
    void put_start_up_notices_aside() {
        ASSERT_EQ(run(R"JS(
            localStorage.setItem('velorium_local_notif_reads', JSON.stringify(['notif_welcome_2026', 'ntf_gateway_maintenance']));
            window.__noticesAside = true;
            setTimeout(() => location.reload(), 0);
            return true;
        )JS"), true);
        ASSERT_TRUE(wait_until(
            [&] { return run("return !window.__noticesAside && !!window.__appStore && document.readyState === 'complete';") == true; }, 30s));
    }

    // Places the fake client at `relative` under HOME; the picker will answer its path.
    fs::path install_fake_client(const fs::path& relative) {
        const fs::path path = session->home() / relative;
        testing_support::write_file(path, kFakeClient);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
        testing_support::write_file(path.parent_path() / "root.txt", session->dir().string());
        testing_support::write_file(session->dir() / "picker-answer.txt", path.string() + "\n");
        testing_support::write_file(session->dir() / "client-path.txt", path.string());
        return path;
    }

    [[nodiscard]] Json run(const std::string& script, const Json& args = Json::array()) {
        auto result = app->page().execute(script, args);
        return result ? *result : Json{{"webdriver error", result.error()}};
    }
    [[nodiscard]] bool wait_for(const std::string& condition, const Json& args = Json::array(),
                                std::chrono::milliseconds timeout = 20s) {
        return wait_until([&] { return run("return !!(" + condition + ");", args) == true; }, timeout);
    }
    // Clicks the button whose text is `text` (inside the element matching `scope`).
    void click_button(const std::string& text, const std::string& scope = "body") {
        Json element;
        const bool found = wait_until(
            [&] {
                element = run(R"JS(
                    const root = document.querySelector(arguments[1]);
                    const button = root && [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
                    return button || null;
                )JS", Json::array({text, scope}));
                return element.is_object() && !element.contains("webdriver error");
            },
            20s);
        ASSERT_TRUE(found) << "no button " << text << " in " << scope << "\n" << run("return document.body.innerText;");
        auto clicked = app->page().click(element);
        ASSERT_TRUE(clicked) << clicked.error();
    }
    // The row's picker button: "📁 手动选择 exe" without a path, "修改路径" with one.
    void click_picker(const std::string& client) {
        const std::string row = "[data-testid=client-row-" + client + "]";
        const bool has_path = run("return !!document.querySelector(arguments[0] + ' [data-testid=client-path]');", Json::array({row})) == true;
        ASSERT_NO_FATAL_FAILURE(click_button(has_path ? "修改路径" : "📁 手动选择 exe", row));
    }
    void click_test_id(const std::string& id) {
        ASSERT_TRUE(wait_for("document.querySelector(arguments[0])", Json::array({"[data-testid=\"" + id + "\"]"})));
        auto element = app->page().find_element("[data-testid=\"" + id + "\"]");
        ASSERT_TRUE(element) << element.error();
        auto clicked = app->page().click(*element);
        ASSERT_TRUE(clicked) << clicked.error();
    }
    void fill(const std::string& css, const std::string& value) {
        ASSERT_EQ(run(R"JS(
            const input = document.querySelector(arguments[0]);
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[1]);
            input.dispatchEvent(new Event('input', { bubbles: true }));
            return true;
        )JS", Json::array({css, value})), true);
    }
    void sign_in() {
        ASSERT_NO_FATAL_FAILURE(click_test_id("open-auth"));
        ASSERT_NO_FATAL_FAILURE(fill("input[name=email]", "demo@example.com"));
        ASSERT_NO_FATAL_FAILURE(fill("input[name=password]", "zarvo-demo-2026"));
        ASSERT_NO_FATAL_FAILURE(click_test_id("auth-submit"));
        ASSERT_TRUE(wait_for("document.querySelector('[data-testid=plan-launch]')", Json::array(), 30s)) << session->logs();
    }
    [[nodiscard]] std::string toast() {
        return run("const t = document.querySelector('[data-testid=toast]'); return t ? t.innerText : '';").get<std::string>();
    }
    [[nodiscard]] bool wait_for_toast(const std::string& title) {
        return wait_for("[...document.querySelectorAll('[data-testid=toast-title]')].some((t) => t.textContent === arguments[0])",
                        Json::array({title}), 30s);
    }
    [[nodiscard]] std::vector<std::string> tool_calls(const std::string& tool) const {
        std::vector<std::string> lines;
        std::ifstream in(session->dir() / "tools.log");
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(tool + " ") || line == tool) lines.push_back(line);
        }
        return lines;
    }
    [[nodiscard]] int client_starts() const {
        std::ifstream in(session->dir() / "client-started.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);) ++count;
        return count;
    }
    [[nodiscard]] std::string home_file(const fs::path& relative) const {
        const fs::path path = session->home() / relative;
        return fs::exists(path) ? testing_support::read_file(path) : std::string();
    }
    [[nodiscard]] std::string plan_key() {
        return run("const s = window.__appStore.getState(); const p = s.plans.find((x) => x.id === s.selectedPlanForLaunch) || s.plans[0]; return p.apiKey;")
            .get<std::string>();
    }

    SpawnedProcess relay;
    std::string origin;
};

TEST_F(DesktopClients, BindsConfiguresAndStartsCodexInOneClick) {
    const fs::path client = install_fake_client(fs::path("Apps") / "Cödex 'beta' app" / "codex");
    ASSERT_NO_FATAL_FAILURE(open_app());
    ASSERT_NO_FATAL_FAILURE(sign_in());

    // The background sync after sign-in wrote the three synced clients once.
    ASSERT_TRUE(wait_until([&] { return fs::exists(session->home() / ".openclaw/openclaw.json"); }, 30s)) << session->logs();
    EXPECT_TRUE(fs::exists(session->home() / ".codex/config.toml"));
    EXPECT_TRUE(fs::exists(session->home() / ".config/opencode/opencode.jsonc"));
    EXPECT_FALSE(fs::exists(session->home() / ".hermes"));

    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    // Codex's configuration file (written by the sync) already lets detection find it through
    // its address, so the row offers "修改路径"; without a path it offers "📁 手动选择 exe".
    // Both open the same picker.
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=client-row-codex]').dataset.installed !== 'pending'"));
    ASSERT_NO_FATAL_FAILURE(click_picker("codex"));
    ASSERT_TRUE(wait_for_toast("✅"));
    EXPECT_NE(toast().find("已成功绑定【Codex Desktop】可执行文件路径！"), std::string::npos);
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=client-row-codex]').textContent.includes(arguments[0])",
                         Json::array({"⭐ 手动指定路径"})));
    EXPECT_EQ(run("return document.querySelector('[data-testid=client-row-codex] [data-testid=client-path]').textContent;"),
              "路径: " + client.string());
    ASSERT_EQ(tool_calls("zenity").size(), 1u);

    const std::string key = plan_key();
    const auto pressed = Clock::now();
    ASSERT_NO_FATAL_FAILURE(click_test_id("launch-codex"));
    ASSERT_TRUE(wait_for_toast("⚡ 极速启动成功")) << toast() << session->logs();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    std::cout << "launch press to success toast: " << elapsed.count() << " ms\n";
    EXPECT_NE(toast().find("【Codex Desktop】已成功拉起"), std::string::npos);

    const std::string config = home_file(".codex/config.toml");
    EXPECT_NE(config.find(origin + "/v1"), std::string::npos) << config;
    EXPECT_NE(config.find("zarvo_ai"), std::string::npos) << config;
    EXPECT_NE(home_file(".codex/auth.json").find(key), std::string::npos);
    EXPECT_TRUE(wait_until([&] { return client_starts() == 1; }, 10s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(client_starts(), 1);
    EXPECT_FALSE(tool_calls("pkill").empty());

    // Opened again, the row reports the client running.
    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    EXPECT_TRUE(wait_for("document.querySelector('[data-testid=client-row-codex]').dataset.running === 'true'"));
    EXPECT_EQ(run("return document.querySelector('[data-testid=launch-codex]').textContent;"), "重新注入并拉起");

    // The Codex preview's 1M switch writes its two keys and removes them again.
    ASSERT_NO_FATAL_FAILURE(click_button("启动预览", "[data-testid=client-row-codex]"));
    ASSERT_NO_FATAL_FAILURE(click_button("开启 1M 上下文", "[data-testid=codex-preview]"));
    ASSERT_TRUE(wait_for_toast("✨"));
    EXPECT_TRUE(wait_until([&] { return home_file(".codex/config.toml").contains("model_context_window = 1000000"); }, 10s))
        << home_file(".codex/config.toml");
    EXPECT_TRUE(home_file(".codex/config.toml").contains("model_auto_compact_token_limit = 900000"));
    ASSERT_NO_FATAL_FAILURE(click_button("还原默认", "[data-testid=codex-preview]"));
    EXPECT_TRUE(wait_until([&] { return !home_file(".codex/config.toml").contains("model_context_window"); }, 10s));
    EXPECT_FALSE(home_file(".codex/config.toml").contains("model_auto_compact_token_limit"));
}

TEST_F(DesktopClients, ReportsAMissingClientAndAFailedInjection) {
    ASSERT_NO_FATAL_FAILURE(open_app());
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_TRUE(wait_until([&] { return fs::exists(session->home() / ".codex/config.toml"); }, 30s));

    // A reload within six hours writes nothing again.
    ASSERT_TRUE(wait_for("JSON.parse(localStorage.getItem('velorium_client_sync_fp_v1') || '{}').clawbot"));
    const auto written = fs::last_write_time(session->home() / ".codex/config.toml");
    const auto injected_before = run("return localStorage.getItem('velorium_client_sync_fp_v1');");
    ASSERT_TRUE(run("location.reload(); return true;").is_boolean());
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=plan-launch]')", Json::array(), 30s));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(fs::last_write_time(session->home() / ".codex/config.toml"), written);
    EXPECT_EQ(run("return localStorage.getItem('velorium_client_sync_fp_v1');"), injected_before);

    // A key reset in the cockpit: the next subscription load writes the new key into the clients.
    const std::string plan_id = run("return window.__appStore.getState().defaultPlanId;").get<std::string>();
    if (run("return !!document.querySelector('[data-testid=plan-chips]');") == true) {
        ASSERT_NO_FATAL_FAILURE(click_test_id("plan-chip-" + plan_id));
    }
    const std::string old_key =
        run("return window.__appStore.getState().plans.find((p) => p.id === arguments[0]).apiKey;", Json::array({plan_id})).get<std::string>();
    ASSERT_NE(home_file(".codex/auth.json").find(old_key), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(click_test_id("key-row-view"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("api-key-reset"));
    ASSERT_TRUE(wait_for("window.__appStore.getState().plans.find((p) => p.id === arguments[0]).apiKey !== arguments[1]",
                         Json::array({plan_id, old_key})));
    const std::string new_key =
        run("return window.__appStore.getState().plans.find((p) => p.id === arguments[0]).apiKey;", Json::array({plan_id})).get<std::string>();
    ASSERT_TRUE(run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); "
                    "window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true;")
                    .is_boolean());
    ASSERT_NO_FATAL_FAILURE(click_test_id("plans-refresh"));
    EXPECT_TRUE(wait_until([&] { return home_file(".codex/auth.json").contains(new_key); }, 30s)) << home_file(".codex/auth.json");
    EXPECT_TRUE(wait_until([&] { return home_file(".openclaw/openclaw.json").contains(new_key); }, 30s));

    // Claude Desktop is not installed: its download page opens through the opener.
    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("download-claude"));
    ASSERT_TRUE(wait_for_toast("正在打开官方下载页面"));
    EXPECT_TRUE(wait_until([&] { return session->opened_addresses() == std::vector<std::string>{"https://claude.ai/download"}; }, 10s));

    // An unwritable ~/.codex: the injection fails, the user is told, nothing starts.
    install_fake_client(fs::path("Apps") / "codex");
    ASSERT_NO_FATAL_FAILURE(click_picker("codex"));
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=launch-codex]')"));
    // A file where the folder should be stops every write, even for a test run as root.
    fs::remove_all(session->home() / ".codex");
    testing_support::write_file(session->home() / ".codex", "not a folder");
    ASSERT_NO_FATAL_FAILURE(click_test_id("launch-codex"));
    EXPECT_TRUE(wait_for_toast("配置注入异常")) << toast();
    EXPECT_NE(toast().find(".codex"), std::string::npos) << toast();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(client_starts(), 0);
}

// Hermes is never written by the background sync, so the launch below is the first change
// to the user's own file; its configuration history then brings that file back.
TEST_F(DesktopClients, RestoresAClientsFilesFromItsConfigurationHistory) {
    const std::string hand_written = "# my own Hermes settings\nmodel: \"local-llama\"\nbase_url: \"http://10.0.0.2:8080/v1\"\n";
    testing_support::write_file(session->home() / ".hermes/config.yaml", hand_written);
    install_fake_client(fs::path("Apps") / "hermes");
    ASSERT_NO_FATAL_FAILURE(open_app());
    ASSERT_NO_FATAL_FAILURE(sign_in());

    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=client-row-hermes]').dataset.installed !== 'pending'"));
    ASSERT_NO_FATAL_FAILURE(click_picker("hermes"));
    ASSERT_TRUE(wait_for_toast("✅"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("launch-hermes"));
    ASSERT_TRUE(wait_for_toast("⚡ 极速启动成功")) << toast() << session->logs();
    const std::string injected = home_file(".hermes/config.yaml");
    ASSERT_NE(injected, hand_written);
    EXPECT_NE(injected.find(plan_key()), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("history-hermes"));
    const std::string rows = "document.querySelectorAll('[data-testid=config-history] [data-testid=snapshot-row]').length";
    ASSERT_TRUE(wait_for(rows + " === 1")) << run("return document.body.innerText;");
    EXPECT_TRUE(wait_for("document.querySelector('[data-testid=config-history]').innerText.includes(arguments[0])",
                         Json::array({"配置注入"})));
    const size_t stops_before = tool_calls("pkill").size();
    ASSERT_NO_FATAL_FAILURE(click_test_id("snapshot-restore"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("snapshot-confirm"));
    ASSERT_TRUE(wait_for_toast("配置已恢复")) << toast() << session->logs();

    EXPECT_EQ(home_file(".hermes/config.yaml"), hand_written) << "back byte for byte";
    EXPECT_GT(tool_calls("pkill").size(), stops_before) << "Hermes is stopped before its file changes";
    // The restore kept what it replaced, so it can be undone from the same list.
    EXPECT_TRUE(wait_for(rows + " === 2"));
}

}  // namespace

namespace {

// Measurement, not a check: run with --gtest_also_run_disabled_tests. Prints the time from
// pressing "⚡ 一键免登启动" to the success toast for ten launches and their median.
TEST_F(DesktopClients, DISABLED_MeasuresLaunchPressToSuccessToast) {
    install_fake_client(fs::path("Apps") / "codex");
    ASSERT_NO_FATAL_FAILURE(open_app());
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=client-row-codex]').dataset.installed !== 'pending'"));
    ASSERT_NO_FATAL_FAILURE(click_picker("codex"));
    ASSERT_TRUE(wait_for_toast("✅"));
    std::vector<long> times;
    for (int round = 0; round < 10; ++round) {
        if (round > 0) {
            ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
        }
        ASSERT_TRUE(wait_for("document.querySelector('[data-testid=launch-codex]') && !document.querySelector('[data-testid=launch-codex]').disabled"));
        ASSERT_TRUE(run("window.__appStore.getState().hideToast(); return true;").is_boolean());
        const auto pressed = Clock::now();
        ASSERT_NO_FATAL_FAILURE(click_test_id("launch-codex"));
        ASSERT_TRUE(wait_for_toast("⚡ 极速启动成功"));
        times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count());
        std::cout << "launch " << round + 1 << ": " << times.back() << " ms\n";
    }
    std::ranges::sort(times);
    std::cout << "median of 10: " << (times[4] + times[5]) / 2 << " ms\n";
}

}  // namespace
