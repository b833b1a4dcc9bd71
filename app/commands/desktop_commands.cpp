// The rows of the command table that need the desktop shell, in the order of the bridge's
// vocabulary: the tray's status line, desktop notifications, the window and the exit.
#include "app/commands/desktop_commands.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "app/commands/reply_mapping.hpp"
#include "clients/installers/installer_download.hpp"

namespace app {
namespace {

using namespace replies;
using Kind = ArgKind;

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

// `exit_app` does not wait for the event loop to wind down: a running download is stopped
// and its temporary file removed, whatever is buffered for standard output and error is
// written, then the process ends with status 0.
[[noreturn]] void end_process_now() {
    clients::installer_download::end_all_downloads();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

void append_desktop_rows(std::vector<CommandRow>& rows) {
    // ---- Tray and notifications (the page decides what they say and when) ----
    // No `quota` (or null): nobody is signed in.
    rows.push_back({"set_tray_status",
                    {{"tooltip", Kind::OptionalText},
                     {"menuLine", Kind::OptionalText},
                     optional_record_arg<status::QuotaStatus>("quota")},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext& context) -> Result {
                        if (context.presence == nullptr) return without_desktop();
                        const auto quota = args.optional_record<status::QuotaStatus>("quota").value_or(status::QuotaStatus{});
                        return transform(context.presence->set_tray_status(args.optional_text("tooltip"),
                                                                           args.optional_text("menuLine"), quota),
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
                        if (context.presence != nullptr) context.presence->withdraw();
                        end_process_now();
                    }});
}

}  // namespace app
