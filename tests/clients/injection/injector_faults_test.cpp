// Faults around injection: folders we may not write, configuration files that are
// symbolic links, and an injecting process killed at random moments.
#include <gtest/gtest.h>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <thread>

#include "clients/injection/injector.hpp"
#include "clients/io/json_form.hpp"
#include "clients/io/toml_writer.hpp"
#include "tests/support/forked_child.hpp"
#include "tests/support/injection_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::InjectionHome;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// The outcome of one injection run in a child that gave up root privileges (when the
// tests run as root), so the folder's permission bits apply: "ok: N lines" or the message.
std::string inject_unprivileged(const fs::path& home, const std::string& client) {
    auto child = testing_support::run_in_child([&] {
        if (!testing_support::drop_root_in_child()) return std::string("could not drop root");
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("LOCALAPPDATA");
        ::unsetenv("XDG_DATA_HOME");
        auto steps = clients::injector::inject_client_configuration(client, "https://gw.example/v1", "sk-fault",
                                                                    "zarvo-ai", std::nullopt, std::nullopt);
        return steps ? "ok: " + std::to_string(steps->size()) + " lines" : steps.error();
    });
    return child.output;
}

TEST(InjectionFaults, UnwritableFolderGivesTheMessageAndKeepsTheOldFile) {
    struct Case {
        std::string client;
        std::string locked_folder;  // made read-only; "" locks the home itself
        std::string old_file;       // an existing file that must survive
        std::string message;        // PATH stands for the failing file's full path
        std::string failing_file;
    };
    const std::string denied = std::system_category().message(EACCES);
    const std::vector<Case> cases = {
        {"codex", ".codex", ".codex/config.toml", "写入 Codex 专属模型目录失败: 写入 PATH 失败: " + denied,
         ".codex/zarvo_ai-model-catalog.json"},
        {"codex", "", "keep.txt", "创建 .codex 目录失败: " + denied, ""},
        {"claude", "Library/Application Support/Claude", "Library/Application Support/Claude/claude_desktop_config.json",
         "写入 claude_desktop_config.json 失败: " + denied, ""},
        {"opencode", ".local/share/opencode", ".local/share/opencode/auth.json",
         "写入 auth.json 失败 (PATH): 写入 PATH 失败: " + denied, ".local/share/opencode/auth.json"},
        {"opencode", ".config/opencode", ".config/opencode/opencode.jsonc",
         "写入 OpenCode 配置文件失败: 写入 PATH 失败: " + denied, ".config/opencode/opencode.jsonc"},
        {"clawbot", ".openclaw", ".openclaw/openclaw.json", "写入 ClawBot 配置文件失败: 写入 PATH 失败: " + denied,
         ".openclaw/openclaw.json"},
        {"hermes", "", "keep.txt", "创建目录失败: " + denied, ""},
    };
    for (const auto& c : cases) {
        TempDir home;
        const std::string old_text = c.old_file.ends_with(".toml") ? "old = true\n" : "{\"old\": true}";
        write_file(home.path() / c.old_file, old_text);
        testing_support::hand_tree_to_unprivileged_user(home.path());
        fs::permissions(home.path() / c.locked_folder, static_cast<fs::perms>(0555));

        std::string message = c.message;
        const std::string path = (home.path() / c.failing_file).string();
        for (size_t at; (at = message.find("PATH")) != std::string::npos;) message.replace(at, 4, path);
        EXPECT_EQ(inject_unprivileged(home.path(), c.client), message) << c.client << " " << c.locked_folder;
        EXPECT_EQ(read_file(home.path() / c.old_file), old_text) << c.client;
    }
}

TEST(InjectionFaults, HermesReportsAFileItCouldNotWrite) {
    TempDir home;
    write_file(home.path() / ".hermes/config.yaml", "old: \"yes\"\n");
    testing_support::hand_tree_to_unprivileged_user(home.path());
    fs::permissions(home.path() / ".hermes", static_cast<fs::perms>(0555));
    const std::string path = (home.path() / ".hermes/config.yaml").string();
    EXPECT_EQ(inject_unprivileged(home.path(), "hermes"), "写入 Hermes 配置文件失败: 写入 " + path + " 失败: " +
                                                               std::system_category().message(EACCES));
    EXPECT_EQ(read_file(home.path() / ".hermes/config.yaml"), "old: \"yes\"\n");
}

TEST(InjectionFaults, SymlinkedConfigurationFilesStayLinks) {
    struct Case {
        std::string client;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"codex", ".codex/config.toml"},
        {"codex", ".codex/auth.json"},
        {"claude", "Library/Application Support/Claude/claude_desktop_config.json"},
        {"opencode", ".config/opencode/opencode.jsonc"},
        {"opencode", ".local/share/opencode/auth.json"},
        {"hermes", ".hermes/config.yaml"},
        {"clawbot", ".openclaw/openclaw.json"},
    };
    for (const auto& c : cases) {
        InjectionHome home;
        const fs::path real = home / "dotfiles/managed.conf";
        write_file(real, c.file.ends_with(".toml") ? "" : "{}");
        fs::permissions(real, static_cast<fs::perms>(0640));
        const fs::path link = home / c.file;
        fs::create_directories(link.parent_path());
        fs::create_symlink(fs::relative(real, link.parent_path()), link);

        auto result = clients::injector::inject_client_configuration(c.client, "https://gw.example/v1", "sk-link",
                                                                     "zarvo-ai", "Zarvo AI", std::nullopt);
        ASSERT_TRUE(result) << c.file << ": " << result.error();
        EXPECT_TRUE(fs::is_symlink(link)) << c.file;
        EXPECT_NE(read_file(real).find("sk-link"), std::string::npos) << c.file;
        EXPECT_EQ(testing_support::permission_bits(real), 0640u) << c.file;
        for (const auto& entry : fs::directory_iterator(home / "dotfiles")) {
            EXPECT_EQ(entry.path().filename(), "managed.conf") << "no temporary left beside the target";
        }
    }
}

// Every file (and backup) an interrupted injection can leave must be whole: it parses,
// and holds one of the two keys written in turn.
void expect_whole_files(const fs::path& home, int round) {
    for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
        // Our own snapshots of the files hold copies and manifests, not client files.
        if (it->path() == home / ".local/share/zarvo-ai") {
            it.disable_recursion_pending();
            continue;
        }
        const auto& entry = *it;
        if (!entry.is_regular_file()) continue;
        const fs::path& path = entry.path();
        const std::string name = path.filename().string();
        if (name.starts_with(".") && name.find(".tmp-") != std::string::npos) continue;  // never renamed in
        const std::string text = read_file(path);
        bool parses;
        if (name.starts_with("config.toml")) {
            parses = clients::toml_writer::parse(text).has_value() && !text.empty();
        } else if (name.starts_with("config.yaml")) {
            parses = text.ends_with("\"\n") && std::count(text.begin(), text.end(), '\n') == 5;
        } else {
            parses = clients::json_form::parse_strict(text).has_value();
        }
        EXPECT_TRUE(parses) << "round " << round << ": torn " << path << ":\n" << text;
        if (!name.contains("catalog")) {
            EXPECT_TRUE(text.contains("sk-first") || text.contains("sk-second")) << "round " << round << ": " << path;
        }
    }
}

TEST(InjectionFaults, InjectionKilledAtRandomMomentsNeverLeavesATornFile) {
    InjectionHome home;
    const char* clients_in_turn[] = {"codex", "opencode", "clawbot", "claude", "hermes"};
    // The kill moments are a few milliseconds in; a slow build (the sanitizers) on a busy
    // machine may not have written anything by then, so they stretch until it has.
    int stretch = 1;
    for (int round = 0; round < 30; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0;; ++i) {
                const std::vector<clients::InjectedModelItem> models = {
                    {"model-" + std::to_string(i % 3), std::nullopt}, {"gpt-6-sol", "Sol"}};
                for (const char* client : clients_in_turn) {
                    (void)clients::injector::inject_client_configuration(
                        client, "https://gw.example/v1", i % 2 ? "sk-first" : "sk-second", "zarvo-ai", "Zarvo AI",
                        models);
                }
            }
        }
        // From 2 ms to about 100 ms: an injection first keeps a snapshot (its own flushes to
        // disk), and the later moments still have to reach the last file of a run.
        std::this_thread::sleep_for(std::chrono::microseconds(stretch * (2000 + 9733 * (round % 11))));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the injecting child was still running when killed";
        expect_whole_files(home.path(), round);
        if (!fs::exists(home / ".codex/config.toml") && stretch < 64) stretch *= 2;
    }
    EXPECT_TRUE(fs::exists(home / ".codex/config.toml")) << "the loop got as far as writing files";
}

}  // namespace
