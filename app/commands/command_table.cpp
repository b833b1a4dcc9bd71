// The rows of the command table, in the order of the bridge's vocabulary, and dispatch.
#include "app/commands/command_table.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "clients/codex_state.hpp"
#include "clients/commands.hpp"
#include "clients/detection_helpers.hpp"
#include "clients/detector.hpp"
#include "clients/injector.hpp"
#include "clients/injector_skills.hpp"
#include "clients/installer_download.hpp"
#include "clients/process_manager.hpp"
#include "clients/running_client.hpp"
#include "clients/snapshots/config_snapshots.hpp"

namespace app {
namespace {

using Kind = ArgKind;
using Result = std::expected<Reply, std::string>;

// Maps the value of a successful outcome and passes a failure through unchanged: what
// std::expected::transform does in C++23, which libstdc++ 12 does not ship yet.
template <class T, class Map>
Result transform(std::expected<T, std::string> outcome, Map&& map) {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if constexpr (std::is_void_v<T>) {
        return Reply(map());
    } else {
        return Reply(map(std::move(*outcome)));
    }
}

// The reply of a command whose value is already JSON-shaped (text, list of text, records).
constexpr auto as_reply = [](auto value) { return Reply(std::move(value)); };
constexpr auto as_null = [] { return Reply(nullptr); };
constexpr auto as_optional_text = [](const std::optional<std::string>& text) {
    return text ? Reply(*text) : Reply(nullptr);
};

// ---- Window commands ----

constexpr std::string_view kNoWindow =
    "this command controls the desktop window; the headless command line has no window";

using WindowRequest = std::expected<void, std::string> (WindowControl::*)();

struct WindowRow {
    std::string_view name;
    WindowRequest request;
};
// In the order of the bridge's vocabulary; `exit_app` follows them.
constexpr std::array<WindowRow, 4> kWindowRequests{{
    {"minimize_window", &WindowControl::minimize},
    {"toggle_maximize_window", &WindowControl::toggle_maximize},
    {"close_window", &WindowControl::hide},
    {"start_drag_window", &WindowControl::start_drag},
}};

Operation window_operation(WindowRequest request) {
    return [request](const Arguments&, CommandContext& context) -> Result {
        return context.window == nullptr ? Result(std::unexpected(std::string(kNoWindow)))
                                         : transform((context.window->*request)(), as_null);
    };
}

// ---- Tray and notifications ----

constexpr std::string_view kNoDesktop =
    "this command needs the desktop window; the headless command line has no tray and shows no notifications";

Result without_desktop() { return std::unexpected(std::string(kNoDesktop)); }

// `exit_app` does not wait for the event loop to wind down: whatever is buffered for
// standard output and error is written, then the process ends with status 0.
[[noreturn]] void end_process_now() {
    std::fflush(nullptr);
    std::_Exit(0);
}

std::vector<CommandRow> build_table() {
    std::vector<CommandRow> rows;

    // ---- Client detection ----
    rows.push_back({"detect_installed_clients",
                    {{"customPaths", Kind::OptionalTextMap}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return Reply(clients::detector::detect_all_clients(args.text_map("customPaths")));
                    }});
    rows.push_back({"detect_running_client_process",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return as_optional_text(clients::detect_running_client_process(args.text("clientId")));
                    }});

    // ---- Client processes ----
    rows.push_back({"pick_client_executable",
                    {{"clientName", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::commands::pick_client_executable(args.text("clientName")),
                                         as_optional_text);
                    }});
    rows.push_back({"launch_client_app",
                    {{"clientId", Kind::RequiredText}, {"customPath", Kind::OptionalText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::process_manager::launch_client_app(
                                             args.text("clientId"), args.optional_text("customPath")),
                                         as_reply);
                    }});
    rows.push_back({"kill_client_process",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return Reply(clients::process_manager::kill_client_process(args.text("clientId")));
                    }});
    rows.push_back({"open_external_url",
                    {{"url", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::process_manager::open_external_url(args.text("url")), as_null);
                    }});

    // ---- Configuration injection ----
    rows.push_back({"inject_client_configuration",
                    {{"clientId", Kind::RequiredText},
                     {"gatewayUrl", Kind::RequiredText},
                     {"apiKey", Kind::RequiredText},
                     {"brandId", Kind::OptionalText},
                     {"brandName", Kind::OptionalText},
                     record_list_arg<clients::InjectedModelItem>("models")},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::injector::inject_client_configuration(
                                             args.text("clientId"), args.text("gatewayUrl"), args.text("apiKey"),
                                             args.optional_text("brandId"), args.optional_text("brandName"),
                                             args.records<clients::InjectedModelItem>("models")),
                                         as_reply);
                    }});

    // ---- Image skill ----
    rows.push_back({"inject_image_skill",
                    {{"clientId", Kind::RequiredText},
                     {"gatewayUrl", Kind::RequiredText},
                     {"apiKey", Kind::RequiredText},
                     {"defaultTextModel", Kind::OptionalText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::injector_skills::inject_image_skill_unified(
                                             args.text("clientId"), args.text("gatewayUrl"), args.text("apiKey"),
                                             args.optional_text("defaultTextModel")),
                                         as_reply);
                    }});
    rows.push_back({"restore_image_skill",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::injector_skills::restore_image_skill_unified(args.text("clientId")),
                                         as_reply);
                    }});
    rows.push_back({"check_image_skill_status",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return Reply(clients::injector_skills::check_image_skill_status(args.text("clientId")));
                    }});

    // ---- Codex state ----
    rows.push_back({"load_codex_quick_config",
                    {},
                    RunsOn::UiThread,
                    [](const Arguments&, CommandContext&) -> Result {
                        return transform(clients::codex_state::load_codex_quick_config(), as_reply);
                    }});
    rows.push_back({"save_codex_quick_config",
                    {record_arg<clients::codex_state::CodexQuickConfig>("config")},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::codex_state::save_codex_quick_config(
                                             args.record<clients::codex_state::CodexQuickConfig>("config")),
                                         as_reply);
                    }});
    rows.push_back({"repair_codex_session_visibility",
                    {{"brandId", Kind::OptionalText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(
                            clients::codex_state::repair_codex_session_visibility(args.optional_text("brandId")),
                            as_reply);
                    }});

    // ---- Configuration snapshots ----
    // A restore stops the client (with its settle pause) and may put back thousands of
    // session files: it runs on the task pool so the window stays responsive.
    rows.push_back({"list_config_snapshots",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::snapshots::list_config_snapshots(args.text("clientId")),
                                         as_reply);
                    }});
    rows.push_back({"restore_config_snapshot",
                    {{"clientId", Kind::RequiredText}, {"snapshotId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::snapshots::restore_config_snapshot(args.text("clientId"),
                                                                                     args.text("snapshotId")),
                                         as_reply);
                    }});

    // ---- Installers ----
    rows.push_back({"run_installer_file",
                    {{"fileName", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::commands::run_installer_file(args.text("fileName")), as_reply);
                    }});
    rows.push_back({"save_and_run_installer",
                    {{"fileName", Kind::RequiredText}, {"fileBase64", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::commands::save_and_run_installer(args.text("fileName"),
                                                                                   args.text("fileBase64")),
                                         as_reply);
                    }});
    // A download the page streams in pieces: written to the Downloads folder as it comes,
    // checked and opened at the end. Each piece runs on the task pool so the window stays
    // responsive while a large image is written and hashed.
    rows.push_back({"append_installer_chunk",
                    {{"downloadId", Kind::RequiredText},
                     {"fileName", Kind::RequiredText},
                     {"chunkBase64", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::installer_download::append_chunk(
                                             args.text("downloadId"), args.text("fileName"), args.text("chunkBase64")),
                                         as_reply);
                    }});
    rows.push_back({"finish_installer_download",
                    {{"downloadId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::installer_download::finish_download(args.text("downloadId")),
                                         as_reply);
                    }});
    rows.push_back({"cancel_installer_download",
                    {{"downloadId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        clients::installer_download::cancel_download(args.text("downloadId"));
                        return Reply(nullptr);
                    }});
    // The download blocks for its whole length, so it runs on the task pool.
    rows.push_back({"download_and_run_installer",
                    {{"downloadUrl", Kind::RequiredText}, {"fileName", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::commands::download_and_run_installer(args.text("downloadUrl"),
                                                                                       args.text("fileName")),
                                         as_reply);
                    }});
    rows.push_back({"open_downloads_folder",
                    {},
                    RunsOn::UiThread,
                    [](const Arguments&, CommandContext&) -> Result {
                        return transform(clients::commands::open_downloads_folder(), as_reply);
                    }});

    // ---- Tray and notifications (the page decides what they say and when) ----
    rows.push_back({"set_tray_status",
                    {{"tooltip", Kind::OptionalText}, {"menuLine", Kind::OptionalText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext& context) -> Result {
                        if (context.presence == nullptr) return without_desktop();
                        return transform(context.presence->set_tray_status(args.optional_text("tooltip"),
                                                                           args.optional_text("menuLine")),
                                         as_null);
                    }});
    rows.push_back({"show_notification",
                    {{"id", Kind::RequiredText}, {"title", Kind::RequiredText}, {"body", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext& context) -> Result {
                        if (context.presence == nullptr) return without_desktop();
                        return transform(context.presence->show_notification(args.text("id"), args.text("title"),
                                                                             args.text("body")),
                                         as_null);
                    }});

    // ---- Window ----
    for (const auto& [name, request] : kWindowRequests) {
        rows.push_back({name, {}, RunsOn::UiThread, window_operation(request)});
    }
    rows.push_back({"exit_app", {}, RunsOn::UiThread, [](const Arguments&, CommandContext& context) -> Result {
                        if (context.window != nullptr) context.window->request_exit();
                        end_process_now();
                    }});

    return rows;
}

}  // namespace

const std::vector<CommandRow>& command_table() {
    static const std::vector<CommandRow> table = build_table();
    return table;
}

const CommandRow* find_command(std::string_view name) {
    for (const auto& row : command_table()) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

CallOutcome run_command(const CommandRow& row, const nlohmann::json& args, CommandContext& context) {
    auto arguments = read_arguments(row.name, row.args, args);
    if (!arguments) return {CallOutcome::Kind::BadArguments, {}, arguments.error()};
    auto result = row.operation(*arguments, context);
    if (!result) return {CallOutcome::Kind::Rejected, {}, result.error()};
    return {CallOutcome::Kind::Replied, std::move(*result), {}};
}

CallOutcome dispatch(std::string_view name, const nlohmann::json& args, CommandContext& context) {
    const CommandRow* row = find_command(name);
    if (row == nullptr) {
        return {CallOutcome::Kind::NotHandled, {}, "command " + std::string(name) + " not found"};
    }
    return run_command(*row, args, context);
}

std::string reply_text(const Reply& reply) {
    return reply.dump(-1, ' ', false, Reply::error_handler_t::replace);
}

}  // namespace app
