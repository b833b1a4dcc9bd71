// Write faults injected call by call: every injection, every skill install and a restore
// of a configuration snapshot is run through `zarvo-ai invoke` once per file-system call
// it makes below the home, with that one call failing (a full disk, an I/O error, a
// refused access). After each run every file is byte for byte its old or its new self (a
// failed restore leaves every file old), no temporary file is left, and a failed write is
// reported with the system's reason, never as a success.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::OutsideFixture;
using testing_support::read_file;
using testing_support::write_file;

using Tree = std::map<std::string, std::string>;  // relative path -> content

// Every regular file below `root`, with its content.
Tree read_tree(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            tree[fs::relative(entry.path(), root).string()] = read_file(entry.path());
        }
    }
    return tree;
}

void plant_tree(const fs::path& root, const Tree& tree) {
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [name, content] : tree) write_file(root / name, content);
}

// The clients' files as another key left them, so "old" and "new" differ everywhere.
const Tree kOldHome{
    {".codex/config.toml", "model = \"old-model\"\n\n[model_providers.zarvo_ai]\nbase_url = \"https://old/v1\"\n"},
    {".codex/auth.json", "{\n  \"OPENAI_API_KEY\": \"sk-old\"\n}"},
    {".codex/zarvo_ai-model-catalog.json", "{\n  \"models\": []\n}"},
    {"Library/Application Support/Claude/claude_desktop_config.json", "{\n  \"keep\": true\n}"},
    {".config/opencode/opencode.jsonc", "{\n  // the user's own\n  \"theme\": \"dark\"\n}"},
    {".local/share/opencode/auth.json", "{\n  \"other\": {\"type\": \"api\", \"key\": \"sk-other\"}\n}"},
    {".hermes/config.yaml", "model:\n  default: \"old\"\n"},
    {".openclaw/openclaw.json", "{\n  \"agents\": {}\n}"},
};

struct Operation {
    std::string command;
    json args;
    // Run first, without faults; its snapshot is the one the operation restores, and a
    // failed operation must leave the whole home as this left it.
    std::optional<json> undone_injection = std::nullopt;
};

std::vector<Operation> operations() {
    const json models = json::array({{{"id", "gpt-6-sol"}, {"name", "GPT-6 Sol"}}, {{"id", "gpt-6-luna"}}});
    std::vector<Operation> list;
    for (const char* client : {"codex", "claude", "opencode", "hermes", "clawbot"}) {
        list.push_back({"inject_client_configuration",
                        {{"clientId", client},
                         {"gatewayUrl", "https://gw.example/v1"},
                         {"apiKey", "sk-new"},
                         {"brandId", "zarvo-ai"},
                         {"brandName", "Zarvo AI"},
                         {"models", models}}});
    }
    for (const char* client : {"codex", "claude", "opencode", "hermes", "clawbot"}) {
        list.push_back({"inject_image_skill",
                        {{"clientId", client}, {"gatewayUrl", "https://gw.example/v1"}, {"apiKey", "sk-new"}}});
    }
    // Puts back OpenCode's two hand-written files and removes the file the injection added.
    list.push_back({"restore_config_snapshot", {{"clientId", "opencode"}}, list[2].args});
    return list;
}

bool is_our_temporary(const std::string& relative) {
    const std::string name = fs::path(relative).filename().string();
    return name.starts_with(".") && name.contains(".tmp-");
}

// The file a faulted call was writing: a temporary ".NAME.tmp-XXXX" stands for NAME.
std::string target_of(const std::string& report_line) {
    std::string path = report_line.substr(report_line.find(' ') + 1);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    fs::path file(path);
    const std::string name = file.filename().string();
    const auto mark = name.find(".tmp-");
    if (name.starts_with(".") && mark != std::string::npos) file.replace_filename(name.substr(1, mark - 1));
    return file.string();
}

// Writes an operation rightly survives. The backup copy never stops the write it protects,
// OpenCode's older-style file is written on a best-effort basis and adds no line; the skill
// package of Claude and of each OpenCode root, and Claude Desktop's environment block, are
// best-effort too but then their line is missing from the answer.
enum class OnFailure { Reported, SameAnswer, LineDropped };

OnFailure expected_on_failure(const std::string& client, const std::string& command, const std::string& target) {
    struct BestEffort {
        std::string_view command;  // "" for every command
        std::string_view client;   // "" for every client
        std::string_view target_part;
        OnFailure outcome;
    };
    static constexpr BestEffort kBestEffort[]{
        {"", "", ".bak", OnFailure::SameAnswer},
        {"inject_client_configuration", "opencode", "/.opencode/config.json", OnFailure::SameAnswer},
        {"inject_image_skill", "claude", "/skills/ai-image-generator/", OnFailure::LineDropped},
        {"inject_image_skill", "claude", "/claude_desktop_config.json", OnFailure::LineDropped},
        {"inject_image_skill", "opencode", "/skills/ai-image-generator/", OnFailure::LineDropped},
    };
    for (const auto& rule : kBestEffort) {
        if ((rule.command.empty() || rule.command == command) && (rule.client.empty() || rule.client == client) &&
            target.contains(rule.target_part)) {
            return rule.outcome;
        }
    }
    return OnFailure::Reported;
}

size_t line_count(const std::string& reply) {
    auto steps = json::parse(reply, nullptr, false);
    return steps.is_array() ? steps.size() : 0;
}

struct FaultRun {
    testing_support::ProcessResult result;
    std::optional<std::string> faulted;  // "CALL PATH" of the failing call, when it fired
};

// One test per operation, so each runs (and times out) on its own.
class WriteFaults : public ::testing::TestWithParam<Operation> {
protected:
    FaultRun run(const Operation& op, const std::map<std::string, std::optional<std::string>>& fault) {
        plant_tree(fixture.home(), kOldHome);
        const fs::path report = report_dir.path() / "report";
        fs::remove(report);
        fixture.env.clear();
        // Snapshots go to a data folder outside the faulted tree: these runs are about the
        // clients' own files, which the snapshot tests cover from their side.
        fixture.env["XDG_DATA_HOME"] = data_home.path().string();
        json args = op.args;
        if (op.undone_injection) {
            for (const auto& entry : fs::directory_iterator(data_home.path())) fs::remove_all(entry.path());
            auto injected = fixture.invoke("inject_client_configuration", op.undone_injection->dump());
            EXPECT_EQ(injected.exit_status, 0) << injected.err;
            auto listed = fixture.invoke("list_config_snapshots", json{{"clientId", op.args["clientId"]}}.dump());
            args["snapshotId"] = json::parse(listed.out).at(0).at("id");
        }
        before_run = read_tree(fixture.home());
        for (const auto& [name, value] : fault) fixture.env[name] = value;
        if (!fault.empty()) {
            fixture.env["LD_PRELOAD"] = ZARVO_WRITE_FAULT_SHIM;
            fixture.env["ZARVO_FAULT_UNDER"] = fixture.home().string();
            fixture.env["ZARVO_FAULT_REPORT"] = report.string();
#ifdef ZARVO_SANITIZE
            // The shim is preloaded ahead of the sanitizer's runtime; that order is harmless here.
            // The run's own options (leak and stack checks) stay in force.
            const char* options = std::getenv("ASAN_OPTIONS");
            fixture.env["ASAN_OPTIONS"] =
                (options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string()) +
                "verify_asan_link_order=0";
#endif
        }
        FaultRun out{fixture.invoke(op.command, args.dump()), std::nullopt};
        if (fs::exists(report)) out.faulted = read_file(report);
        return out;
    }

    OutsideFixture fixture;
    Tree before_run;  // the home as the operation found it
    testing_support::TempDir report_dir;
    testing_support::TempDir data_home;
};

TEST_P(WriteFaults, EveryFailingCallLeavesOldOrNewFilesAndIsReported) {
    const std::vector<std::pair<std::string, int>> errors{{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EACCES", EACCES}};
    {
        const Operation& op = GetParam();
        const std::string client = op.args["clientId"].get<std::string>();
        const std::string label = op.command + " " + client;
        auto reference = run(op, {});
        ASSERT_EQ(reference.result.exit_status, 0) << label << ": " << reference.result.err;
        const Tree new_home = read_tree(fixture.home());

        for (const char* call : {"open", "write", "fsync", "rename"}) {
            int calls_covered = 0;
            for (int n = 1;; ++n) {
                const auto& [error_name, error] = errors[static_cast<size_t>(n - 1) % errors.size()];
                auto faulty = run(op, {{"ZARVO_FAULT_CALL", call},
                                       {"ZARVO_FAULT_AT", std::to_string(n)},
                                       {"ZARVO_FAULT_ERRNO", std::to_string(error)}});
                const std::string where = label + ", " + call + " #" + std::to_string(n) + " " + error_name;
                if (!faulty.faulted) {
                    // Fewer calls than n: the run was undisturbed and must be the reference run.
                    EXPECT_EQ(faulty.result.exit_status, 0) << where << ": " << faulty.result.err;
                    EXPECT_EQ(read_tree(fixture.home()), new_home) << where;
                    break;
                }
                ++calls_covered;
                const Tree after = read_tree(fixture.home());
                for (const auto& [name, content] : after) {
                    EXPECT_FALSE(is_our_temporary(name)) << where << ": left " << name;
                    if (is_our_temporary(name)) continue;
                    const auto old_file = before_run.find(name);
                    const auto new_file = new_home.find(name);
                    const bool is_old = old_file != before_run.end() && old_file->second == content;
                    const bool is_new = new_file != new_home.end() && new_file->second == content;
                    EXPECT_TRUE(is_old || is_new) << where << ": torn " << name << ":\n" << content;
                }
                for (const auto& [name, content] : before_run) {
                    // Only a restore removes files, and only those its snapshot did not have.
                    EXPECT_TRUE(after.contains(name) || !new_home.contains(name)) << where << ": lost " << name;
                }
                switch (expected_on_failure(client, op.command, target_of(*faulty.faulted))) {
                    case OnFailure::SameAnswer:
                        EXPECT_EQ(faulty.result.exit_status, 0) << where << ": " << faulty.result.err;
                        EXPECT_EQ(faulty.result.out, reference.result.out) << where;
                        break;
                    case OnFailure::LineDropped:
                        EXPECT_EQ(faulty.result.exit_status, 0) << where << ": " << faulty.result.err;
                        EXPECT_EQ(line_count(faulty.result.out) + 1, line_count(reference.result.out))
                            << where << ": " << faulty.result.out;
                        break;
                    case OnFailure::Reported:
                        EXPECT_EQ(faulty.result.exit_status, 1) << where << " (" << *faulty.faulted << ")";
                        EXPECT_TRUE(faulty.result.err.ends_with(": " + std::system_category().message(error) + "\n"))
                            << where << " (" << *faulty.faulted << "): " << faulty.result.err;
                        if (op.undone_injection) {
                            EXPECT_EQ(after, before_run) << where << ": a failed restore puts back what it changed";
                            EXPECT_TRUE(faulty.result.err.starts_with("恢复未完成，已恢复的文件均已改回恢复前的内容"))
                                << where << ": " << faulty.result.err;
                        }
                        break;
                }
            }
            std::cout << label << ": " << calls_covered << " " << call << " calls covered\n";
            EXPECT_GT(calls_covered, 0) << label << " made no " << call << " call below the home";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryInjectionAndSkillInstall, WriteFaults, ::testing::ValuesIn(operations()),
                         [](const ::testing::TestParamInfo<Operation>& param) {
                             return param.param.command + "_" + param.param.args["clientId"].get<std::string>();
                         });

}  // namespace
