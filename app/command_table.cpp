// The rows of the command table, in the order of the bridge's vocabulary, and dispatch.
#include "app/command_table.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "clients/codex_state.hpp"
#include "clients/commands.hpp"
#include "clients/detection_helpers.hpp"
#include "clients/detector.hpp"
#include "clients/injector.hpp"
#include "clients/injector_skills.hpp"
#include "clients/process_manager.hpp"

namespace app {
namespace {

using Kind = ArgKind;

// Builds the table that gives each command its name, its argument list, the thread it belongs on
// and the operation that runs it. A call goes from dispatch or find_command to run_command, which
// checks the arguments against the row before the operation sees them. Operations only translate:
// they fetch arguments by name, call the client or window code and turn the result into a JSON
// reply or a rejection message. The table is built once and shared by the page and the command
// line.
Reply optional_text_reply(const std::optional<std::string>& text) {
    return text ? Reply(*text) : Reply(nullptr);
}

// ---- Window commands ----

constexpr std::string_view kNoWindow =
    "this command controls the desktop window; the headless command line has no window";

using WindowRequest = std::expected<void, std::string> (WindowControl::*)();

// Pairs a command name with the WindowControl method it calls, so a window command without
// arguments needs only a new entry here and a larger array size.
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

// Makes the operation for one window command. The member pointer is captured by value, so the
// operation does not depend on the table entry it came from.
Operation window_operation(WindowRequest request) {
    return [request](const Arguments&, CommandContext& context) -> std::expected<Reply, std::string> {
        // The check happens at each call, because the same row serves both the desktop and the
        // headless command line. Without it a headless call would go through a null pointer.
        if (context.window == nullptr) return std::unexpected(std::string(kNoWindow));
        auto done = (context.window->*request)();
        if (!done) return std::unexpected(done.error());
        return Reply(nullptr);
    };
}

// `exit_app` does not wait for the event loop to wind down: whatever is buffered for
// standard output and error is written, then the process ends with status 0.
[[noreturn]] void end_process_now() {
    // _Exit skips destructors and exit handlers and need not flush streams, so buffered output
    // could be lost without this call. The null argument flushes all open output streams of the C
    // library.
    std::fflush(nullptr);
    std::_Exit(0);
}

// Builds every row. The argument names in a row must match the names its lambda asks for, since
// they are plain strings that the compiler cannot compare. They are also the keys the caller
// sends, so renaming one changes the interface.
std::vector<CommandRow> build_table() {
    std::vector<CommandRow> rows;

    // ---- Client detection ----
    rows.push_back({"detect_installed_clients",
                    {{"customPaths", Kind::OptionalTextMap}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // Starting from an array makes the reply [] when no client is listed; a
                        // default Reply would be null.
                        Reply list = Reply::array();
                        for (const auto& record : clients::detector::detect_all_clients(args.text_map("customPaths"))) {
                            list.push_back(record);
                        }
                        return list;
                    }});
    rows.push_back({"detect_running_client_process",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // No matching process is a normal answer, sent as null and not as a
                        // rejection.
                        return optional_text_reply(clients::detect_running_client_process(args.text("clientId")));
                    }});

    // ---- Client processes ----
    rows.push_back({"pick_client_executable",
                    {{"clientName", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        auto picked = clients::commands::pick_client_executable(args.text("clientName"));
                        // Two kinds of missing result are kept apart: an error rejects the
                        // command, while an empty optional is a successful reply of null.
                        if (!picked) return std::unexpected(picked.error());
                        return optional_text_reply(*picked);
                    }});
    rows.push_back({"launch_client_app",
                    {{"clientId", Kind::RequiredText}, {"customPath", Kind::OptionalText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        return clients::process_manager::launch_client_app(args.text("clientId"),
                                                                           args.optional_text("customPath"));
                    }});
    rows.push_back({"kill_client_process",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // There is no rejection here: whatever the call returns becomes the reply,
                        // so the caller has to read the outcome from the reply itself.
                        return Reply(clients::process_manager::kill_client_process(args.text("clientId")));
                    }});
    rows.push_back({"open_external_url",
                    {{"url", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        auto opened = clients::process_manager::open_external_url(args.text("url"));
                        if (!opened) return std::unexpected(opened.error());
                        // Success carries no data, so the reply is null; a failure arrives as a
                        // rejection instead.
                        return Reply(nullptr);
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
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // The first three arguments are all plain texts, so swapping two of them
                        // would still compile. Keep them in the order client, gateway, key.
                        auto steps = clients::injector::inject_client_configuration(
                            args.text("clientId"), args.text("gatewayUrl"), args.text("apiKey"),
                            args.optional_text("brandId"), args.optional_text("brandName"),
                            args.records<clients::InjectedModelItem>("models"));
                        if (!steps) return std::unexpected(steps.error());
                        return Reply(*steps);
                    }});

    // ---- Image skill ----
    rows.push_back({"inject_image_skill",
                    {{"clientId", Kind::RequiredText},
                     {"gatewayUrl", Kind::RequiredText},
                     {"apiKey", Kind::RequiredText},
                     {"defaultTextModel", Kind::OptionalText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // Takes the same leading texts in the same order as the configuration
                        // injection above, with the optional model last.
                        auto steps = clients::injector_skills::inject_image_skill_unified(
                            args.text("clientId"), args.text("gatewayUrl"), args.text("apiKey"),
                            args.optional_text("defaultTextModel"));
                        if (!steps) return std::unexpected(steps.error());
                        return Reply(*steps);
                    }});
    rows.push_back({"restore_image_skill",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        auto steps = clients::injector_skills::restore_image_skill_unified(args.text("clientId"));
                        if (!steps) return std::unexpected(steps.error());
                        return Reply(*steps);
                    }});
    rows.push_back({"check_image_skill_status",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // Like the kill command, this one answers with the returned value and has
                        // no rejection of its own.
                        return Reply(clients::injector_skills::check_image_skill_status(args.text("clientId")));
                    }});

    // ---- Codex state ----
    rows.push_back({"load_codex_quick_config",
                    {},
                    RunsOn::UiThread,
                    [](const Arguments&, CommandContext&) -> std::expected<Reply, std::string> {
                        auto config = clients::codex_state::load_codex_quick_config();
                        if (!config) return std::unexpected(config.error());
                        return Reply(*config);
                    }});
    rows.push_back({"save_codex_quick_config",
                    {record_arg<clients::codex_state::CodexQuickConfig>("config")},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // The record type named here must be the one given to record_arg in the
                        // row, since the argument is declared there and fetched here.
                        auto saved = clients::codex_state::save_codex_quick_config(
                            args.record<clients::codex_state::CodexQuickConfig>("config"));
                        if (!saved) return std::unexpected(saved.error());
                        return Reply(*saved);
                    }});
    rows.push_back({"repair_codex_session_visibility",
                    {{"brandId", Kind::OptionalText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // brandId may be left out; the optional is handed on as it is, so the
                        // choice for a missing brand is made in the called function.
                        auto outcome =
                            clients::codex_state::repair_codex_session_visibility(args.optional_text("brandId"));
                        if (!outcome) return std::unexpected(outcome.error());
                        return Reply(*outcome);
                    }});

    // ---- Installers ----
    rows.push_back({"run_installer_file",
                    {{"fileName", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        return clients::commands::run_installer_file(args.text("fileName"));
                    }});
    rows.push_back({"save_and_run_installer",
                    {{"fileName", Kind::RequiredText}, {"fileBase64", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        return clients::commands::save_and_run_installer(args.text("fileName"),
                                                                         args.text("fileBase64"));
                    }});
    // The download blocks for its whole length, so it runs on the task pool.
    rows.push_back({"download_and_run_installer",
                    {{"downloadUrl", Kind::RequiredText}, {"fileName", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
                        // The only operation here marked for the task pool, so it must not touch
                        // the window or other state that belongs to the UI thread.
                        return clients::commands::download_and_run_installer(args.text("downloadUrl"),
                                                                             args.text("fileName"));
                    }});
    rows.push_back({"open_downloads_folder",
                    {},
                    RunsOn::UiThread,
                    [](const Arguments&, CommandContext&) -> std::expected<Reply, std::string> {
                        return clients::commands::open_downloads_folder();
                    }});

    // ---- Window ----
    for (const auto& [name, request] : kWindowRequests) {
        // The rows share one operation maker and take no arguments. Note that close_window maps to
        // hide, so it does not end the program; exit_app does that.
        rows.push_back({name, {}, RunsOn::UiThread, window_operation(request)});
    }
    rows.push_back({"exit_app", {}, RunsOn::UiThread,
                    [](const Arguments&, CommandContext& context) -> std::expected<Reply, std::string> {
                        // The window is told first, because nothing after the next call runs.
                        // Headless there is no window, and the process simply ends.
                        if (context.window != nullptr) context.window->request_exit();
                        // Never returns, which is why the lambda has no return statement. The
                        // caller gets no reply: `invoke exit_app` prints no JSON and ends with
                        // status 0.
                        end_process_now();
                    }});

    return rows;
}

}  // namespace

const std::vector<CommandRow>& command_table() {
    // Built on the first call, and the language makes that safe when several threads arrive
    // together. The vector is const and never changes afterwards, so the row pointers from
    // find_command stay valid while the program runs.
    static const std::vector<CommandRow> table = build_table();
    return table;
}

// Names must match exactly, including case. The scan stops at the first match, so a second row
// with the same name would never be reached.
const CommandRow* find_command(std::string_view name) {
    for (const auto& row : command_table()) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Runs the operation on the calling thread and does not look at the row's RunsOn value, so
// choosing the right thread is up to the caller.
CallOutcome run_command(const CommandRow& row, const nlohmann::json& args, CommandContext& context) {
    auto arguments = read_arguments(row.name, row.args, args);
    // Returning here means that a command with bad arguments has had no side effects, unlike a
    // rejected one, which may have done part of its work.
    if (!arguments) return {CallOutcome::Kind::BadArguments, {}, arguments.error()};
    auto result = row.operation(*arguments, context);
    if (!result) return {CallOutcome::Kind::Rejected, {}, result.error()};
    return {CallOutcome::Kind::Replied, std::move(*result), {}};
}

// For callers that have only a name. It also runs on the calling thread, so a download started
// through it blocks that thread until it ends.
CallOutcome dispatch(std::string_view name, const nlohmann::json& args, CommandContext& context) {
    const CommandRow* row = find_command(name);
    if (row == nullptr) {
        // An unknown name gets its own outcome kind, so a caller can tell it from a command that
        // ran and was rejected.
        return {CallOutcome::Kind::NotHandled, {}, "command " + std::string(name) + " not found"};
    }
    return run_command(*row, args, context);
}

std::string reply_text(const Reply& reply) {
    // An indent of -1 keeps the reply on one line, and non-ASCII text stays as UTF-8. Invalid
    // UTF-8, which a path or process name may contain, becomes the replacement character; the
    // default handler would throw.
    return reply.dump(-1, ' ', false, Reply::error_handler_t::replace);
}

}  // namespace app
