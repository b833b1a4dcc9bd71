// What the window commands need from the desktop shell. The headless CLI has no window,
// so its context carries none and those commands reject.
#pragma once

#include <expected>
#include <string>

#include "app/commands/desktop_presence.hpp"
#include "app/commands/page_events.hpp"

namespace clients::gateway {
class Relay;
}

namespace app {

class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual std::expected<void, std::string> minimize() = 0;
    virtual std::expected<void, std::string> toggle_maximize() = 0;
    virtual std::expected<void, std::string> hide() = 0;
    virtual std::expected<void, std::string> start_drag() = 0;
    // Asks the event loop to quit with status 0; the caller then ends the process.
    virtual void request_exit() = 0;
};

// Per-call context handed to every operation.
struct CommandContext {
    WindowControl* window = nullptr;      // null outside the desktop shell
    DesktopPresence* presence = nullptr;  // null outside the desktop shell
    // The local relay lives as long as the desktop program; null in the headless CLI.
    clients::gateway::Relay* relay = nullptr;
    PageEvents* events = nullptr;         // null outside the desktop shell; safe off the UI thread
};

}  // namespace app
