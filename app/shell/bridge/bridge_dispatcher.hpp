// The native half of the page's bridge, without the web view: reads one call sent by the
// injected script, checks the session secret, runs the command through the command table
// (UI rows at once on the calling UI thread, task rows on the pool) and hands the reply
// envelope to a sink on the UI thread.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/commands/command_table.hpp"
#include "app/commands/window_control.hpp"
#include "app/shell/task_pool.hpp"

namespace shell {

using CommandLookup = std::function<const app::CommandRow*(std::string_view)>;

// Receives the reply envelope: {"ok":true,"value":...} or {"ok":false,"message":"..."}.
using ReplySink = std::function<void(const std::string& envelope)>;

struct PageCall {
    std::string command;
    nlohmann::json args;
};

// Reads the injected script's message text. A message without the session's secret did
// not come from the app's own top frame and is refused.
[[nodiscard]] std::expected<PageCall, std::string> read_page_call(std::string_view text, std::string_view secret);

[[nodiscard]] std::string success_envelope(const app::Reply& value);
[[nodiscard]] std::string failure_envelope(std::string_view message);

class BridgeDispatcher {
public:
    // `window` is the main window's control and `presence` the tray and notifications; task
    // rows get neither (they run off the UI thread, where GTK must not be touched). The
    // local `relay` and `events` may be used from any thread.
    BridgeDispatcher(CommandLookup lookup, app::WindowControl* window, TaskPool& pool,
                     app::DesktopPresence* presence = nullptr, clients::gateway::Relay* relay = nullptr,
                     app::PageEvents* events = nullptr);

    void dispatch(const PageCall& call, ReplySink sink);

private:
    CommandLookup lookup_;
    app::WindowControl* window_;
    TaskPool& pool_;
    app::DesktopPresence* presence_;
    clients::gateway::Relay* relay_;
    app::PageEvents* events_;
};

}  // namespace shell
