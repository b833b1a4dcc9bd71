// The rows of the command table, in the order of the bridge's vocabulary, and dispatch.
#include "app/command_table.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "clients/detection_helpers.hpp"
#include "clients/detector.hpp"

namespace app {
namespace {

using Kind = ArgKind;

Reply optional_text_reply(const std::optional<std::string>& text) {
    return text ? Reply(*text) : Reply(nullptr);
}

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
    return [request](const Arguments&, CommandContext& context) -> std::expected<Reply, std::string> {
        if (context.window == nullptr) return std::unexpected(std::string(kNoWindow));
        auto done = (context.window->*request)();
        if (!done) return std::unexpected(done.error());
        return Reply(nullptr);
    };
}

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
                    [](const Arguments& args, CommandContext&) -> std::expected<Reply, std::string> {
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
                        return optional_text_reply(clients::detect_running_client_process(args.text("clientId")));
                    }});

    // ---- Client processes ----

    // ---- Configuration injection ----

    // ---- Image skill ----

    // ---- Codex state ----

    // ---- Installers ----

    // ---- Window ----
    for (const auto& [name, request] : kWindowRequests) {
        rows.push_back({name, {}, RunsOn::UiThread, window_operation(request)});
    }
    rows.push_back({"exit_app", {}, RunsOn::UiThread,
                    [](const Arguments&, CommandContext& context) -> std::expected<Reply, std::string> {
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
