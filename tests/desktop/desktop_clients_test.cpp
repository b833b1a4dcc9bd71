// The client centre through the real program, as a user drives it: sign in against the local
// relay stand-in, bind a fake Codex with the file picker, configure and start it in one
// click, switch its 1M context, repair its session visibility, inject and restore the image
// skill from the image-plan dialog, follow the background sync, and see failures reported. The
// desktop has its own process table (never the machine's: a stop would end unrelated
// processes named like a client), whose client entries are stand-in processes a stop really
// ends, and recording fakes of pkill, pgrep, ps, zenity, gio and xdg-open first on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clients/io/sqlite_db.hpp"
#include "tests/desktop/support/desktop_clients_fixture.hpp"

namespace {

using namespace shell_testing;
using Clock = std::chrono::steady_clock;

// Codex's state database as the test makes it: a `threads` table holding these providers.
using Providers = std::vector<std::optional<std::string>>;

void make_state_database(const fs::path& path, const Providers& providers) {
    auto db = clients::sqlite::Database::open(path, clients::sqlite::Database::OpenMode::ReadWriteCreate, 0ms);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->execute("CREATE TABLE threads (id INTEGER PRIMARY KEY, title TEXT, model_provider TEXT)"));
    for (const auto& provider : providers) {
        auto insert = db->prepare("INSERT INTO threads (title, model_provider) VALUES ('a thread', ?1)");
        ASSERT_TRUE(insert) << insert.error();
        ASSERT_TRUE(provider ? insert->bind(1, *provider) : insert->bind_null(1));
        ASSERT_TRUE(insert->step());
    }
}

Providers thread_providers(const fs::path& path) {
    Providers providers;
    auto db = clients::sqlite::Database::open(path, clients::sqlite::Database::OpenMode::ReadWrite, 0ms);
    if (!db) return {std::string("cannot open: " + db.error())};
    auto select = db->prepare("SELECT model_provider FROM threads ORDER BY id");
    if (!select) return {std::string("cannot read: " + select.error())};
    while (auto row = select->step()) {
        if (!*row) break;
        providers.push_back(select->column_text(0));
    }
    return providers;
}

TEST_F(DesktopClients, BindsConfiguresStartsAndTunesCodexAndSwitchesTheImageSkill) {
    const fs::path client = install_fake_client(fs::path("Apps") / "Codex Desk 'α'" / "codex");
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
    testing_support::StandInProcess earlier_codex;
    session->processes().add({"/opt/codex/codex", "--type=gpu"}, std::nullopt, earlier_codex.pid());
    const auto pressed = Clock::now();
    ASSERT_NO_FATAL_FAILURE(click_test_id("launch-codex"));
    ASSERT_TRUE(wait_for_toast("⚡ 极速启动成功")) << toast() << session->logs();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    std::cout << "launch press to success toast: " << elapsed.count() << " ms\n";
    EXPECT_NE(toast().find("【Codex Desktop】已成功拉起"), std::string::npos);

    const std::string config = home_file(".codex/config.toml");
    EXPECT_NE(config.find(origin() + "/v1"), std::string::npos) << config;
    EXPECT_NE(config.find("zarvo_ai"), std::string::npos) << config;
    EXPECT_NE(home_file(".codex/auth.json").find(key), std::string::npos);
    EXPECT_TRUE(wait_until([&] { return client_starts() == 1; }, 10s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(client_starts(), 1);
    EXPECT_TRUE(earlier_codex.ended_by_signal(10s)) << "the running Codex is stopped before the launch";
    EXPECT_TRUE(tool_calls("pkill").empty() && tool_calls("pgrep").empty()) << "the process table answers";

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

    // "修复可见性": the threads and session files kept under another provider become ours.
    // Only a session file's first line changes, the rest stays byte for byte; the database
    // is copied before it changes. Codex files its sessions in dated folders: those count too.
    const fs::path codex_dir = session->home() / ".codex";
    ASSERT_NO_FATAL_FAILURE(make_state_database(codex_dir / "state_5.sqlite", {"openai", std::nullopt, "zarvo_ai"}));
    const std::string rest = "{\"type\":\"response_item\",\"text\":\"你好, café\"}\r\n{\"type\":\"event\"}";
    struct SessionFile {
        fs::path path;
        std::string first_line;
        std::string first_line_after;
    };
    const std::string meta_openai = R"({"payload":{"id":"s1","model_provider":"openai"},"type":"session_meta"})";
    const std::string meta_ours = R"({"payload":{"id":"s1","model_provider":"zarvo_ai"},"type":"session_meta"})";
    const std::vector<SessionFile> sessions{
        {"sessions/rollout-old.jsonl", meta_openai, meta_ours},
        {"sessions/rollout-ours.jsonl", meta_ours, meta_ours},
        {"sessions/2026/05/15/rollout-dated.jsonl", meta_openai, meta_ours},
    };
    for (const auto& file : sessions) testing_support::write_file(codex_dir / file.path, file.first_line + "\n" + rest);
    ASSERT_NO_FATAL_FAILURE(hide_toast());
    ASSERT_NO_FATAL_FAILURE(click_button("修复可见性", "[data-testid=codex-preview]"));
    ASSERT_TRUE(wait_for_toast("🛠️")) << toast();
    const std::string counts = "已更新 2 条 state DB 线程记录，2 个历史会话已对齐！";
    EXPECT_EQ(run("return document.querySelector('[data-testid=repair-result]').textContent;"), counts);
    EXPECT_NE(toast().find("会话可见性修复成功！" + counts), std::string::npos) << toast();
    EXPECT_EQ(thread_providers(codex_dir / "state_5.sqlite"), (Providers{"zarvo_ai", "zarvo_ai", "zarvo_ai"}));
    EXPECT_EQ(thread_providers(codex_dir / "state_5.sqlite.bak"), (Providers{"openai", std::nullopt, "zarvo_ai"}));
    for (const auto& file : sessions) {
        EXPECT_EQ(home_file(fs::path(".codex") / file.path), file.first_line_after + "\n" + rest) << file.path;
    }
    ASSERT_NO_FATAL_FAILURE(dismiss_dialogs());

    // The image-plan dialog: the skill goes into Codex and OpenCode where they look for
    // skills, then comes out again.
    const std::string image_plan = run("return window.__appStore.getState().plans.find((p) => p.modality === 'image').id;").get<std::string>();
    const std::string image_key =
        run("return window.__appStore.getState().plans.find((p) => p.id === arguments[0]).apiKey;", Json::array({image_plan})).get<std::string>();
    ASSERT_NO_FATAL_FAILURE(show_plan_card(image_plan));
    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-image"));
    struct SkillTarget {
        std::string client;
        std::string name;
        std::vector<fs::path> folders;
    };
    const std::vector<SkillTarget> targets{
        {"codex", "Codex Desktop", {".codex/skills/ai-image-generator"}},
        {"opencode", "OpenCode Desktop", {".opencode/skills/ai-image-generator", ".config/opencode/skills/ai-image-generator"}},
    };
    const auto ready = [&](const std::string& client_id) {
        return run("const row = document.querySelector(arguments[0]); return row ? row.dataset.ready : null;",
                   Json::array({"[data-testid=skill-row-" + client_id + "]"}));
    };
    for (const auto& target : targets) {
        ASSERT_TRUE(wait_until([&] { return ready(target.client) == "false"; }, 20s)) << target.client;
        ASSERT_NO_FATAL_FAILURE(hide_toast());
        ASSERT_NO_FATAL_FAILURE(click_test_id("skill-inject-" + target.client));
        ASSERT_TRUE(wait_for_toast("⚡")) << toast();
        EXPECT_NE(toast().find("已成功为【" + target.name + "】注入生图技能与配置！"), std::string::npos) << toast();
        EXPECT_TRUE(wait_until([&] { return ready(target.client) == "true"; }, 10s)) << target.client;
        for (const auto& folder : target.folders) {
            EXPECT_TRUE(fs::is_regular_file(session->home() / folder / "SKILL.md")) << folder;
            EXPECT_TRUE(fs::is_regular_file(session->home() / folder / "scripts" / "generate.py")) << folder;
        }
    }
    const std::string mounted = home_file(".codex/config.toml");
    EXPECT_TRUE(mounted.contains("[[skills.config]]")) << mounted;
    EXPECT_TRUE(mounted.contains((session->home() / ".codex/skills/ai-image-generator/SKILL.md").string())) << mounted;
    EXPECT_TRUE(mounted.contains("OPENAI_IMAGE_API_KEY = \"" + image_key + "\"")) << mounted;

    for (const auto& target : targets) {
        ASSERT_NO_FATAL_FAILURE(hide_toast());
        ASSERT_NO_FATAL_FAILURE(click_button("恢复配置", "[data-testid=skill-row-" + target.client + "]"));
        ASSERT_TRUE(wait_for_toast("🔄")) << toast();
        EXPECT_NE(toast().find("已为【" + target.name + "】移除生图技能并恢复配置！"), std::string::npos) << toast();
        EXPECT_TRUE(wait_until([&] { return ready(target.client) == "false"; }, 10s)) << target.client;
        for (const auto& folder : target.folders) EXPECT_FALSE(fs::exists(session->home() / folder)) << folder;
    }
    EXPECT_FALSE(home_file(".codex/config.toml").contains("ai-image-generator")) << home_file(".codex/config.toml");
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
    ASSERT_NO_FATAL_FAILURE(show_plan_card(plan_id));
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

    // None of the five is on this machine: the files the sync wrote are no evidence, and
    // nothing handles codex://, so every row offers its download and none a launch.
    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    for (const char* id : {"codex", "claude", "opencode", "hermes", "clawbot"}) {
        EXPECT_TRUE(wait_for("!!document.querySelector('[data-testid=download-' + arguments[0] + ']')", Json::array({id})))
            << id;
        EXPECT_EQ(run("return !!document.querySelector('[data-testid=launch-' + arguments[0] + ']');", Json::array({id})),
                  false)
            << id;
    }
    // Claude Desktop's download page opens through the opener.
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
    testing_support::StandInProcess hermes;
    session->processes().add({"/opt/hermes/hermes"}, std::nullopt, hermes.pid());
    ASSERT_NO_FATAL_FAILURE(click_test_id("snapshot-restore"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("snapshot-confirm"));
    ASSERT_TRUE(wait_for_toast("配置已恢复")) << toast() << session->logs();

    EXPECT_EQ(home_file(".hermes/config.yaml"), hand_written) << "back byte for byte";
    EXPECT_TRUE(hermes.ended_by_signal(10s)) << "Hermes is stopped before its file changes";
    // The restore kept what it replaced, so it can be undone from the same list.
    EXPECT_TRUE(wait_for(rows + " === 2"));
}

// A restore is not undone behind the user's back: the background sync leaves the restored
// OpenClaw alone on the next sign-in while it writes Codex again, and the row says so.
TEST_F(DesktopClients, BackgroundSyncLeavesARestoredClientAlone) {
    const std::string hand_written = "// mine\n{ gateway: { mode: 'local', port: 18789, }, }\n";
    testing_support::write_file(session->home() / ".openclaw/openclaw.json", hand_written);
    ASSERT_NO_FATAL_FAILURE(open_app());
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_TRUE(wait_until([&] { return home_file(".openclaw/openclaw.json").contains(plan_key()); }, 30s)) << session->logs();

    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("history-clawbot"));
    ASSERT_TRUE(wait_for("document.querySelectorAll('[data-testid=config-history] [data-testid=snapshot-row]').length === 1"))
        << run("return document.body.innerText;");
    ASSERT_NO_FATAL_FAILURE(click_test_id("snapshot-restore"));
    ASSERT_NO_FATAL_FAILURE(click_test_id("snapshot-confirm"));
    ASSERT_TRUE(wait_for_toast("配置已恢复")) << toast() << session->logs();
    ASSERT_EQ(home_file(".openclaw/openclaw.json"), hand_written);
    ASSERT_NO_FATAL_FAILURE(dismiss_dialogs());
    ASSERT_NO_FATAL_FAILURE(click_test_id("plan-launch"));
    EXPECT_TRUE(wait_for("document.querySelector('[data-testid=sync-paused-clawbot]')?.textContent === arguments[0]",
                         Json::array({"已恢复，自动同步已暂停"})));
    EXPECT_EQ(run("return document.querySelector('[data-testid=sync-paused-codex]');"), nullptr);
    ASSERT_NO_FATAL_FAILURE(dismiss_dialogs());

    // Signing out forgets what the sync wrote; signing in again makes it write every client it
    // still keeps in step. Codex's file coming back shows that the sync ran.
    ASSERT_NO_FATAL_FAILURE(click_test_id("logout-button"));
    ASSERT_TRUE(wait_for("document.querySelector('[data-testid=open-auth]')"));
    fs::remove(session->home() / ".codex/config.toml");
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_TRUE(wait_until([&] { return home_file(".codex/config.toml").contains(origin() + "/v1"); }, 30s)) << session->logs();
    ASSERT_TRUE(wait_until([&] { return home_file(".config/opencode/opencode.jsonc").contains(plan_key()); }, 30s));
    EXPECT_EQ(home_file(".openclaw/openclaw.json"), hand_written) << "the restored file stays as restored";
}

}  // namespace
