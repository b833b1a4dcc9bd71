// Installing and removing the image skill per client. The clients differ only in their
// skills roots and in which configuration file they need touched, so the plain ones share
// one installer and one remover driven by a small table.
#include "clients/skill/injector_skills.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <toml++/toml.h>

#include "clients/catalogue.hpp"
#include "clients/codex/codex_config.hpp"
#include "clients/io/atomic_file.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/injection/injector_utils.hpp"
#include "clients/io/json_form.hpp"
#include "clients/skill/skill_package.hpp"
#include "clients/io/text.hpp"
#include "clients/io/toml_writer.hpp"
#include "clients/io/path_exists.hpp"
#include "clients/snapshots/change_scope.hpp"

namespace clients::injector_skills {
namespace {

namespace fs = std::filesystem;
using skill_package::kLegacySkillDirName;
using skill_package::kSkillDirName;

// Skills roots of each client, relative to the home directory, in the order they are
// written and tested.
struct SkillRoots {
    std::string_view client_id;
    std::vector<std::string_view> roots;
};

const std::array<SkillRoots, 5>& skill_roots_table() {
    static const std::array<SkillRoots, 5> table = {{
        {"codex", {".codex/skills"}},
        {"claude", {".claude/skills"}},
        {"hermes", {".hermes/skills"}},
        {"clawbot", {".openclaw/skills"}},
        {"opencode", {".opencode/skills", ".config/opencode/skills"}},
    }};
    return table;
}

std::vector<fs::path> skills_roots(const fs::path& home, std::string_view client_id) {
    std::vector<fs::path> roots;
    const auto id = canonical_client_id(client_id);
    for (const auto& entry : skill_roots_table()) {
        if (!id || entry.client_id != *id) continue;
        for (std::string_view root : entry.roots) roots.push_back(home / root);
    }
    return roots;
}

// Deletes a directory with everything in it; true when it is gone afterwards. What it
// held is kept in the operation's snapshot first; when that fails nothing is deleted.
bool remove_tree(const fs::path& path) {
    if (!snapshots::before_remove_tree(path)) return false;
    std::error_code error;
    fs::remove_all(path, error);
    return !error;
}

// ---- Shared by the clients without configuration changes ----

// Replaces the older package with the current one in one skills root.
std::expected<std::string, std::string> install_package(const fs::path& root, std::string_view gateway_url,
                                                        std::string_view api_key) {
    (void)remove_tree(root / kLegacySkillDirName);
    return skill_package::write_skill_to_dir(root / kSkillDirName, gateway_url, api_key);
}

StepsOrError install_single_root(std::string_view client_id, std::string_view step_prefix, std::string_view gateway_url,
                                 std::string_view api_key) {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    auto written = install_package(skills_roots(*home, client_id).front(), gateway_url, api_key);
    if (!written) return std::unexpected(written.error());
    return Steps{std::string(step_prefix) + *written};
}

// Removes the current package (reported) and the older one (silently). A step is
// reported only for a directory that is really gone.
StepsOrError remove_single_root(std::string_view client_id, std::string_view removed_step) {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const fs::path root = skills_roots(*home, client_id).front();
    Steps steps;
    if (path_exists(root / kSkillDirName) && remove_tree(root / kSkillDirName)) steps.emplace_back(removed_step);
    if (path_exists(root / kLegacySkillDirName)) (void)remove_tree(root / kLegacySkillDirName);
    return steps;
}

}  // namespace

bool check_image_skill_status(std::string_view client_id) {
    auto home = home_directory();
    if (!home) return false;
    for (const fs::path& root : skills_roots(*home, client_id)) {
        if (path_exists(root / kSkillDirName) || path_exists(root / kLegacySkillDirName)) return true;
    }
    return false;
}

StepsOrError inject_codex_image_skill(std::string_view gateway_url, std::string_view api_key,
                                      const std::optional<std::string>& default_text_model) {
    auto codex_folder = codex_config::ensure_codex_dir();
    if (!codex_folder) return std::unexpected(codex_folder.error());
    const fs::path& codex_dir = *codex_folder;

    // A config.toml we cannot understand still holds the user's settings: refuse before
    // anything changes rather than rebuild it around our keys.
    const fs::path config_path = codex_dir / "config.toml";
    auto read = codex_config::read_strictly(config_path);
    if (!read) return std::unexpected(read.error());
    toml::table config = std::move(*read);

    Steps steps;
    auto skill_dir = install_package(codex_dir / "skills", gateway_url, api_key);
    if (!skill_dir) return std::unexpected(skill_dir.error());
    steps.push_back("已成功写入 Codex 原生生图技能: " + *skill_dir);

    codex_config::mount_image_skill(config, path_text(codex_dir / "skills" / kSkillDirName / "SKILL.md"));
    steps.emplace_back("已在 Codex config.toml 挂载 [[skills.config]] 原生技能声明");
    if (auto corrected = codex_config::guard_chat_model(config, default_text_model)) steps.push_back(*corrected);
    codex_config::set_image_environment(config, gateway_url, api_key);

    auto rendered = toml_writer::render(config);
    if (!rendered) return std::unexpected("序列化 config.toml 失败: " + rendered.error());
    auto written = injector_utils::write_if_changed(config_path, *rendered, atomic_file::NewFileAccess::OwnerOnly);
    if (!written) return std::unexpected("写入 config.toml 环境变量失败: " + written.error());
    steps.emplace_back("已在 Codex config.toml 注入生图环境变量");
    return steps;
}

StepsOrError inject_claude_image_skill(std::string_view gateway_url, std::string_view api_key) {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    Steps steps;
    if (auto written = install_package(skills_roots(*home, "claude").front(), gateway_url, api_key)) {
        steps.push_back("已写入 Claude 技能目录: " + *written);
    }

    const fs::path config_path = *home / find_catalogue_entry("claude")->config_relative_path;
    if (!path_exists(config_path)) return steps;
    injector_utils::backup_file_if_exists(config_path);
    auto text = atomic_file::read_whole_file(config_path);
    if (!text) return steps;
    auto document = json_form::parse_strict(*text);
    if (!document || !document->is_object()) return steps;
    if (!document->contains("env")) (*document)["env"] = nlohmann::json::object();
    nlohmann::json& environment = (*document)["env"];
    if (!environment.is_object()) return steps;  // not ours to reshape
    environment["OPENAI_API_KEY"] = std::string(api_key);
    environment["OPENAI_BASE_URL"] = std::string(gateway_url);
    const std::string rendered = json_form::render(*document);
    if (!snapshots::before_write(config_path, rendered)) return steps;  // unchanged rather than unrecorded
    if (atomic_file::replace_file(config_path, rendered, atomic_file::NewFileAccess::OwnerOnly)) {
        steps.emplace_back("已在 Claude Desktop 配置文件注入生图网关环境变量");
    }
    return steps;
}

StepsOrError inject_hermes_image_skill(std::string_view gateway_url, std::string_view api_key) {
    return install_single_root("hermes", "已写入 Hermes 技能: ", gateway_url, api_key);
}

StepsOrError inject_clawbot_image_skill(std::string_view gateway_url, std::string_view api_key) {
    return install_single_root("clawbot", "已写入 OpenClaw 技能: ", gateway_url, api_key);
}

StepsOrError inject_opencode_image_skill(std::string_view gateway_url, std::string_view api_key) {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const auto roots = skills_roots(*home, "opencode");
    for (const fs::path& root : roots) (void)remove_tree(root / kLegacySkillDirName);
    Steps steps;
    for (const fs::path& root : roots) {
        if (auto written = skill_package::write_skill_to_dir(root / kSkillDirName, gateway_url, api_key)) {
            steps.push_back("已写入 OpenCode 技能: " + *written);
        }
    }
    return steps;
}

StepsOrError restore_codex_image_skill() {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    const fs::path codex_dir = *home / ".codex";
    const fs::path skills_root = codex_dir / "skills";
    Steps steps;
    if (path_exists(skills_root / kSkillDirName)) {
        if (auto recorded = snapshots::before_remove_tree(skills_root / kSkillDirName); !recorded) {
            return std::unexpected("移除 Codex 生图技能失败: " + recorded.error());
        }
        std::error_code error;
        fs::remove_all(skills_root / kSkillDirName, error);
        if (error) return std::unexpected("移除 Codex 生图技能失败: " + error.message());
        steps.emplace_back("已成功移除 Codex 生图技能目录");
    }
    if (path_exists(skills_root / kLegacySkillDirName)) (void)remove_tree(skills_root / kLegacySkillDirName);

    const fs::path config_path = codex_dir / "config.toml";
    if (!path_exists(config_path)) return steps;
    auto config = codex_config::read_strictly(config_path);
    if (!config) return steps;  // a file we cannot understand is left as it is
    codex_config::unmount_image_skill(*config);
    auto rendered = toml_writer::render(*config);
    if (!rendered || !snapshots::before_write(config_path, *rendered)) return steps;
    if (atomic_file::replace_file(config_path, *rendered, atomic_file::NewFileAccess::OwnerOnly)) {
        steps.emplace_back("已清理 config.toml 中的生图技能挂载与环境变量");
    }
    return steps;
}

StepsOrError restore_claude_image_skill() { return remove_single_root("claude", "已移除 Claude 生图技能目录"); }

StepsOrError restore_hermes_image_skill() { return remove_single_root("hermes", "已移除 Hermes 技能"); }

StepsOrError restore_clawbot_image_skill() { return remove_single_root("clawbot", "已移除 OpenClaw 技能"); }

StepsOrError restore_opencode_image_skill() {
    auto home = home_or_error();
    if (!home) return std::unexpected(home.error());
    Steps steps;
    for (const fs::path& root : skills_roots(*home, "opencode")) {
        for (std::string_view name : {kSkillDirName, kLegacySkillDirName}) {
            const fs::path dir = root / name;
            if (path_exists(dir) && remove_tree(dir)) steps.push_back("已移除 OpenCode 技能: " + path_text(dir));
        }
    }
    return steps;
}

namespace {

struct SkillClient {
    std::string_view id;
    std::function<StepsOrError(std::string_view, std::string_view, const std::optional<std::string>&)> install;
    std::function<StepsOrError()> restore;
};

template <StepsOrError (*Install)(std::string_view, std::string_view)>
StepsOrError ignoring_model(std::string_view gateway_url, std::string_view api_key, const std::optional<std::string>&) {
    return Install(gateway_url, api_key);
}

const std::array<SkillClient, 5>& skill_clients() {
    static const std::array<SkillClient, 5> table = {{
        {"codex", inject_codex_image_skill, restore_codex_image_skill},
        {"claude", ignoring_model<inject_claude_image_skill>, restore_claude_image_skill},
        {"hermes", ignoring_model<inject_hermes_image_skill>, restore_hermes_image_skill},
        {"clawbot", ignoring_model<inject_clawbot_image_skill>, restore_clawbot_image_skill},
        {"opencode", ignoring_model<inject_opencode_image_skill>, restore_opencode_image_skill},
    }};
    return table;
}

const SkillClient* find_skill_client(std::string_view client_id) {
    const auto id = canonical_client_id(client_id);
    if (!id) return nullptr;
    for (const auto& client : skill_clients()) {
        if (client.id == *id) return &client;
    }
    return nullptr;
}

std::string unsupported(std::string_view client_id) { return "不支持的客户端类型: " + std::string(client_id); }

}  // namespace

StepsOrError inject_image_skill_unified(std::string_view client_id, std::string_view gateway_url,
                                        std::string_view api_key,
                                        const std::optional<std::string>& default_text_model) {
    const SkillClient* client = find_skill_client(client_id);
    if (client == nullptr) return std::unexpected(unsupported(client_id));
    if (auto key = injector_utils::require_api_key(api_key); !key) return std::unexpected(key.error());
    snapshots::ChangeScope scope(client->id, "inject_image_skill");
    return client->install(gateway_url, api_key, default_text_model);
}

StepsOrError restore_image_skill_unified(std::string_view client_id) {
    const SkillClient* client = find_skill_client(client_id);
    if (client == nullptr) return std::unexpected(unsupported(client_id));
    snapshots::ChangeScope scope(client->id, "restore_image_skill");
    return client->restore();
}

}  // namespace clients::injector_skills
