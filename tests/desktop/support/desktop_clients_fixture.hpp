// Fixture of the client-centre tests and of the launch measurement: the real program on a
// fresh desktop against the local relay stand-in, with the desktop's own process table,
// recording fakes of pkill, pgrep, ps, zenity and gio first on PATH (a Linux pass needs none
// of the process tools), a fake client for the file picker to answer with, and the steps a
// user takes through the page (sign in, click, fill in, wait for a toast).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/support/desktop_app_test.hpp"
#include "tests/desktop/support/spawned_process.hpp"
#include "tests/desktop/support/stand_in_service.hpp"

namespace shell_testing {

// Every fake appends its name and arguments to tools.log beside the home folder.
inline constexpr const char* kRecord = R"SH(#!/bin/sh
root="$(cd "$(dirname "$0")/.." && pwd)"
printf '%s' "$(basename "$0")" >> "$root/tools.log"
for word in "$@"; do printf ' [%s]' "$word" >> "$root/tools.log"; done
printf '\n' >> "$root/tools.log"
)SH";


// The picker answers the path the test put in picker-answer.txt.
inline constexpr const char* kFakeZenity = R"SH(
cat "$root/picker-answer.txt"
)SH";

// The fake client records each start and exits; from then on the desktop's process table
// shows it running, under an id that no real process can have (above the kernel's limit),
// so that a stop acting on it reaches nothing.
inline constexpr const char* kFakeClient = R"SH(#!/bin/sh
root="$(cat "$(dirname "$0")/root.txt")"
date +%s%N >> "$root/client-started.txt"
entry="$root/proc/4194400"
mkdir -p "$entry"
printf '%s\000' "$0" > "$entry/cmdline"
printf '4194400 (client) S 1 1 1 0\n' > "$entry/stat"
)SH";

class DesktopClients : public DesktopAppTest {
protected:
    void SetUp() override {
        auto started = DesktopSession::start({});
        ASSERT_TRUE(started) << started.error();
        session = std::move(*started);
        install_fake("pkill", "exit 1\n");
        install_fake("pgrep", "exit 1\n");
        install_fake("ps", "exit 0\n");
        install_fake("zenity", kFakeZenity);
        install_fake("gio", "exit 0\n");
        auto relay = StandInService::start(StandInService::without_update_offer(), session->log("devservice"));
        ASSERT_TRUE(relay) << relay.error();
        service = std::move(*relay);
    }
    void TearDown() override {
        DesktopAppTest::TearDown();
        service.reset();
    }

    void install_fake(const std::string& name, const std::string& body) {
        const fs::path path = session->dir() / "bin" / name;
        testing_support::write_file(path, std::string(kRecord) + body);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    }

    [[nodiscard]] const std::string& origin() const { return service->origin(); }

    void open_app() {
        auto started = AppUnderTest::start(*session, {"--api-origin", origin()});
        ASSERT_TRUE(started) << started.error() << "\n" << session->logs();
        app = std::move(*started);
        ASSERT_NO_FATAL_FAILURE(put_start_up_notices_aside());
    }

    // The start-up notices pop up over the page until read; these flows are about the
    // clients, so they start with them read.
    void put_start_up_notices_aside() {
        ASSERT_EQ(run(R"JS(
            localStorage.setItem('velorium_local_notif_reads', JSON.stringify(arguments[0]));
            window.__noticesAside = true;
            setTimeout(() => location.reload(), 0);
            return true;
        )JS", Json::array({StandInService::popup_notice_ids()})), true);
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
    void hide_toast() { ASSERT_TRUE(run("window.__appStore.getState().hideToast(); return true;").is_boolean()); }
    // Escape closes the top dialog; pressed once per open dialog, as a user would dismiss
    // a stack of them.
    void dismiss_dialogs() {
        for (int press = 0; press < 5 && run("return !!document.querySelector('[role=dialog]');") == true; ++press) {
            ASSERT_TRUE(run("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true;").is_boolean());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(wait_for("!document.querySelector('[role=dialog]')"));
    }
    // Shows the card of the plan `plan_id` when the plans screen offers a choice of plans.
    void show_plan_card(const std::string& plan_id) {
        if (run("return !!document.querySelector('[data-testid=plan-chips]');") == true) {
            ASSERT_NO_FATAL_FAILURE(click_test_id("plan-chip-" + plan_id));
        }
        ASSERT_TRUE(wait_for("document.querySelector('[data-testid=plan-card]').dataset.planId === arguments[0]", Json::array({plan_id})));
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
    // Runs one native command through the page's bridge and answers how long the page waited
    // for its reply, in milliseconds.
    [[nodiscard]] double timed_invoke(const std::string& command, const Json& args) {
        auto waited = app->page().execute_async(R"JS(
            const [command, args, done] = arguments;
            const started = performance.now();
            window.__ZARVO_BRIDGE__.invoke(command, args).then(() => done(performance.now() - started), (error) => done(String(error)));
        )JS", Json::array({command, args}));
        EXPECT_TRUE(waited && waited->is_number()) << command << ": " << (waited ? waited->dump() : waited.error());
        return waited && waited->is_number() ? waited->get<double>() : 0.0;
    }
    [[nodiscard]] std::string plan_key() {
        return run("const s = window.__appStore.getState(); const p = s.plans.find((x) => x.id === s.selectedPlanForLaunch) || s.plans[0]; return p.apiKey;")
            .get<std::string>();
    }

    std::unique_ptr<StandInService> service;
};

}  // namespace shell_testing
