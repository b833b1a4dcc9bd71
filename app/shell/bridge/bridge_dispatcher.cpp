// Reading page calls, running them by the command table's thread rule, and the envelope.
#include "app/shell/bridge/bridge_dispatcher.hpp"

#include <memory>

#include "app/shell/bridge/session_secret.hpp"

namespace shell {
namespace {

constexpr std::string_view kRefusedSender = "refused: the call did not come from the app's own page";
constexpr std::string_view kMalformed = "refused: the bridge message is not a valid call";

// Rejected, NotHandled and BadArguments all become the same failure shape, so the page can tell
// them apart only by the message text.
std::string envelope_of(const app::CallOutcome& outcome) {
    return outcome.kind == app::CallOutcome::Kind::Replied ? success_envelope(outcome.reply)
                                                           : failure_envelope(outcome.message);
}

}  // namespace

std::expected<PageCall, std::string> read_page_call(std::string_view text, std::string_view secret) {
    const auto message = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // With exceptions off, invalid JSON comes back as a discarded value. It gets the same answer
    // as a wrong secret; kMalformed is used only once the secret has matched.
    if (message.is_discarded() || !message.is_object()) return std::unexpected(std::string(kRefusedSender));
    const auto given = message.find("secret");
    // The type test has to come before get_ref, which throws when the value is not a string.
    if (given == message.end() || !given->is_string() ||
        !is_session_secret(given->get_ref<const std::string&>(), secret)) {
        return std::unexpected(std::string(kRefusedSender));
    }
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) return std::unexpected(std::string(kMalformed));
    const auto args = message.find("args");
    // Only a missing `args` turns into an empty object; an explicit null or any other JSON value
    // is passed on as it came.
    return PageCall{command->get<std::string>(), args == message.end() ? nlohmann::json::object() : *args};
}

std::string success_envelope(const app::Reply& value) {
    app::Reply envelope = app::Reply::object();
    // Reply keeps insertion order, so `ok` is written ahead of `value`.
    envelope["ok"] = true;
    envelope["value"] = value;
    return app::reply_text(envelope);
}

std::string failure_envelope(std::string_view message) {
    app::Reply envelope = app::Reply::object();
    envelope["ok"] = false;
    envelope["message"] = std::string(message);
    return app::reply_text(envelope);
}

BridgeDispatcher::BridgeDispatcher(CommandLookup lookup, app::WindowControl* window, TaskPool& pool,
                                   app::DesktopPresence* presence, clients::gateway::Relay* relay,
                                   app::PageEvents* events)
    : lookup_(std::move(lookup)), window_(window), pool_(pool), presence_(presence), relay_(relay), events_(events) {}

// For an unknown name or a UI row the sink is called before this returns; for a task row it is
// called later, from the pool's completion. Callers must cope with both.
void BridgeDispatcher::dispatch(const PageCall& call, ReplySink sink) {
    const app::CommandRow* row = lookup_(call.command);
    if (row == nullptr) {
        sink(failure_envelope("command " + call.command + " not found"));
        return;
    }
    if (row->runs_on == app::RunsOn::UiThread) {
        app::CommandContext context{window_, presence_, relay_, events_};
        sink(envelope_of(app::run_command(*row, call.args, context)));
        return;
    }
    // The sink may own UI objects (the page's pending reply): it is shared so that the
    // completion, which runs on the UI thread, always drops the last reference.
    auto shared_sink = std::make_shared<ReplySink>(std::move(sink));
    // `call` is only a reference and may be gone when the task runs, so its arguments are copied.
    // The relay and events pointers are captured by value instead of `this`, so the task never
    // reads the dispatcher. The row is held as a bare pointer and must outlive the task, as the
    // rows of command_table() do.
    pool_.post([row, args = call.args, shared_sink, relay = relay_, events = events_]() -> TaskPool::Completion {
        // No window, tray or notifications off the UI thread; events hop there themselves.
        app::CommandContext context{nullptr, nullptr, relay, events};
        // The reply is turned into text here, off the UI thread, which leaves the completion
        // nothing but the delivery.
        std::string envelope = envelope_of(app::run_command(*row, args, context));
        return [shared_sink, envelope = std::move(envelope)] { (*shared_sink)(envelope); };
    });
}

}  // namespace shell
