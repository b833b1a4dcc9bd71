// Launch and stop of the clients through the platform's opener, launcher and stopper.
#include "clients/processes/process_manager.hpp"

#include <signal.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <thread>

#include "clients/catalogue.hpp"
#include "clients/io/address_policy.hpp"
#include "clients/io/child_process.hpp"
#include "clients/detection/detection_helpers.hpp"
#include "clients/detection/detector.hpp"
#include "clients/io/home_dir.hpp"
#include "clients/io/platform.hpp"
#include "clients/io/scheme_handler.hpp"
#include "clients/io/text.hpp"
#include "clients/io/path_exists.hpp"

namespace fs = std::filesystem;

namespace clients::process_manager {
namespace {

struct ProcessNameList {
    std::string_view client_id;
    std::vector<std::string_view> names;
};

const std::vector<ProcessNameList>& process_name_lists() {
    static const std::vector<ProcessNameList> lists{
        {"codex", {"codex.exe", "Codex.exe", "OpenAI Codex.exe", "ChatGPT.exe"}},
        {"claude", {"Claude.exe", "claude.exe"}},
        {"hermes", {"hermes.exe", "Hermes.exe"}},
        {"clawbot", {"openclaw.exe", "OpenClaw.exe", "clawbot.exe", "claw.exe"}},
        {"opencode", {"OpenCode.exe", "opencode.exe"}},
    };
    return lists;
}

// Fallback places: absolute ones, then ones under the home directory (relative here).
struct FallbackPlaces {
    std::string_view client_id;
    std::vector<std::string_view> places;
};

const std::vector<FallbackPlaces>& fallback_places() {
    static const std::vector<FallbackPlaces> table{
        {"codex",
         {"/Applications/Codex.app", "/Applications/ChatGPT.app", "Applications/Codex.app",
          "Applications/ChatGPT.app"}},
        {"claude", {"/Applications/Claude.app", "Applications/Claude.app"}},
        {"hermes", {"/Applications/Hermes.app", "Applications/Hermes.app"}},
        {"clawbot", {"/Applications/ClawBot.app", "/Applications/OpenClaw.app", "Applications/ClawBot.app"}},
        {"opencode", {"/Applications/OpenCode.app", "Applications/OpenCode.app"}},
    };
    return table;
}

fs::path home_or_shared() { return home_directory().value_or(fs::path("/Users/Shared")); }

bool is_blank(const std::string& text) { return trim(text).empty(); }

// Step 2 of a launch: the custom path, else the detected path, else a fallback place,
// else Codex's protocol address.
std::expected<std::string, std::string> choose_target(std::string_view client_id,
                                                      const std::optional<std::string>& custom_path) {
    if (custom_path && !is_blank(*custom_path)) return *custom_path;
    auto records = detector::detect_all_clients(std::nullopt);
    auto record = std::ranges::find(records, client_id, &DetectedClientInfo::id);
    if (record == records.end()) return std::unexpected("未识别的客户端 ID: " + std::string(client_id));
    if (record->install_path && !is_blank(*record->install_path)) return *record->install_path;
    if (auto fallback = find_fallback_client_path(client_id)) return path_text(*fallback);
    if (client_id == "codex") return std::string(kCodexProtocolAddress);
    return std::unexpected("未在本机检测到【" + record->name + "】的桌面安装路径，请先下载安装");
}

// A client's own address (its custom path, or Codex's app address) goes to the opener as it is.
std::expected<std::string, std::string> open_address(const std::string& target) {
    // A Linux desktop opens an address nothing handles silently into nothing, so the launch
    // would be reported as done while nothing starts.
    if (auto allowed = platform::refuse_option_like(target); !allowed) {
        return std::unexpected("通过系统协议唤起失败: " + allowed.error());
    }
    const std::string scheme = target.substr(0, target.find("://"));
    if (platform::detection_traits().address_route_needs_handler && !platform::has_scheme_handler(scheme)) {
        return std::unexpected("系统中没有能打开 " + scheme + ":// 地址的程序，请先下载安装客户端");
    }
    if (auto opened = platform::open_target(target); !opened) {
        return std::unexpected("通过系统协议唤起失败: " + opened.error());
    }
    return "已通过系统协议成功唤起客户端: " + target;
}

std::expected<std::string, std::string> open_bundle(const std::string& target) {
    if (auto opened = platform::open_application(target); !opened) {
        return std::unexpected("启动 macOS 应用失败 (" + target + "): " + opened.error());
    }
    return "已成功启动 macOS 应用: " + target;
}

// A plain executable starts in its own folder. It is started by its absolute path: the
// working directory changes before exec, and a bare name would otherwise be looked up on PATH.
std::expected<std::string, std::string> start_executable(const std::string& target) {
    std::error_code ec;
    fs::path executable = fs::absolute(fs::path(target), ec);
    if (ec) return std::unexpected("启动客户端失败 (" + target + "): " + ec.message());
    std::optional<fs::path> folder;
    if (executable.has_parent_path()) folder = executable.parent_path();
    if (auto started = start_detached({executable.string()}, folder); !started) {
        return std::unexpected("启动客户端失败 (" + target + "): " + started.error());
    }
    return "已成功启动客户端: " + target;
}

}  // namespace

std::vector<std::string> stop_patterns(std::string_view client_id) {
    std::vector<std::string> patterns;
    const auto id = canonical_client_id(client_id);  // stopping takes "openclaw" too
    for (const auto& list : process_name_lists()) {
        if (!id || list.client_id != *id) continue;
        for (auto name : list.names) patterns.push_back(strip_exe_suffixes(name));
    }
    return patterns;
}

std::vector<int> stop_targets(std::string_view client_id, const RunningProcesses& running) {
    std::vector<int> targets;
    for (const auto& pattern : stop_patterns(client_id)) {
        for (int pid : running.matching(pattern)) targets.push_back(pid);
    }
    std::ranges::sort(targets);
    const auto repeated = std::ranges::unique(targets);
    targets.erase(repeated.begin(), repeated.end());
    return targets;
}

bool kill_client_process(std::string_view client_id) {
    const auto patterns = stop_patterns(client_id);
    if (!patterns.empty()) {
        // Nothing to stop, a process that ended meanwhile, or no stopper at all, is not a failure.
        const auto running = RunningProcesses::of_this_machine();
        if (running.has_table()) {
            for (int pid : stop_targets(client_id, running)) (void)::kill(pid, SIGTERM);
        } else {
            for (const auto& pattern : patterns) {
                (void)run_tool(platform::stop_command(pattern), {.capture_output = false, .working_directory = {}});
            }
        }
    }
    std::this_thread::sleep_for(kStopSettlePause);
    return !patterns.empty();
}

std::optional<fs::path> find_fallback_client_path(std::string_view client_id) {
    auto entry = std::ranges::find(fallback_places(), client_id, &FallbackPlaces::client_id);
    if (entry == fallback_places().end()) return std::nullopt;
    const fs::path home = home_or_shared();
    for (auto place : entry->places) {
        fs::path candidate = place.starts_with('/') ? fs::path(place) : home / place;
        if (is_cli_or_bin_path(path_text(candidate))) continue;
        if (path_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

std::expected<std::string, std::string> launch_client_app(std::string_view client_id,
                                                          const std::optional<std::string>& custom_path) {
    std::optional<std::string> requested = custom_path;
    // A missing target starts the launch over once, with a fallback place or Codex's
    // address; a second miss (the fallback vanished meanwhile) ends it.
    for (bool started_over = false;; started_over = true) {
        (void)kill_client_process(client_id);
        auto target = choose_target(client_id, requested);
        if (!target) return std::unexpected(target.error());

        if (target->contains("://")) return open_address(*target);
        if (!path_exists(fs::path(*target))) {
            if (!started_over) {
                if (auto fallback = find_fallback_client_path(client_id)) {
                    requested = path_text(*fallback);
                    continue;
                }
                if (client_id == "codex") {
                    requested = std::string(kCodexProtocolAddress);
                    continue;
                }
            }
            return std::unexpected("目标应用程序不存在: " + *target);
        }
        if (platform::is_application_target(*target)) return open_bundle(*target);
        return start_executable(*target);
    }
}

std::expected<void, std::string> open_external_url(std::string_view url) {
    if (auto allowed = address_policy::check_web_address(url); !allowed) {
        return std::unexpected("无法打开浏览器: " + allowed.error());
    }
    if (auto opened = platform::open_target(url); !opened) {
        return std::unexpected("无法打开浏览器: " + opened.error());
    }
    return {};
}

}  // namespace clients::process_manager
