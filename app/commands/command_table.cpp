// The rows of the command table, in the order of the bridge's vocabulary (the desktop rows
// last, from desktop_commands), and dispatch.
#include "app/commands/command_table.hpp"

#include "app/commands/desktop_commands.hpp"
#include "app/commands/gateway_commands.hpp"
#include "app/commands/reply_mapping.hpp"
#include "clients/codex/codex_state.hpp"
#include "clients/detection/detection_helpers.hpp"
#include "clients/detection/detector.hpp"
#include "clients/detection/running_client.hpp"
#include "clients/injection/injector.hpp"
#include "clients/installers/commands.hpp"
#include "clients/installers/installer_download.hpp"
#include "clients/processes/executable_picker.hpp"
#include "clients/processes/process_manager.hpp"
#include "clients/skill/injector_skills.hpp"
#include "clients/snapshots/client_lock.hpp"
#include "clients/snapshots/config_snapshots.hpp"

namespace app {
namespace {

using namespace replies;
using Kind = ArgKind;

// Which thread a row runs on: a command that shows a dialog or acts on the window, the tray
// or notifications stays on the UI thread; every other one runs on the task pool, so that
// listing processes, a stop's settle pause or a large write never holds the window. The page
// awaits each step of a flow before it sends the next, and writes to one client's files go
// one at a time through that client's lock, so what the user sees happens in the same order.
// Runs `run` holding the lock of the client whose files it writes: commands on the task
// pool and on the UI thread (and other instances) never write one client's files at once.
template <class Run>
Result holding_client_lock(std::string_view client_id, Run&& run) {
    // The lock object stays in scope until run() has produced its result, so the whole operation,
    // including the mapping of its reply, happens under it. The client id is the key: calls with
    // different ids do not wait for each other here.
    auto lock = clients::snapshots::ClientLock::acquire(client_id);
    // When the lock cannot be taken, run is not called at all and the lock's error becomes the
    // command's error, which run_command reports as Rejected.
    if (!lock) return std::unexpected(std::move(lock.error()));
    return run();
}

// Each row pairs argument declarations with an operation that reads them back by the same key and
// a matching accessor. The compiler does not check this pairing: a key misspelled in the operation
// quietly yields an empty value, and a record read as another type throws std::bad_any_cast. When
// adding or changing a row, edit both halves together.
std::vector<CommandRow> build_table() {
    std::vector<CommandRow> rows;

    // ---- Client detection ----
    rows.push_back({"detect_installed_clients",
                    {{"customPaths", Kind::OptionalTextMap}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // The detection result is turned straight into a Reply, with no error
                        // branch. customPaths reaches the detector as nullopt when missing or
                        // null, and as an empty map when the page sends {}.
                        return Reply(clients::detector::detect_all_clients(args.text_map("customPaths"),
                                                                         clients::snapshots::created_by_program));
                    }});
    rows.push_back({"detect_running_client_process",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // as_optional_text is applied directly to the detected value here; the
                        // executable picker below passes the same function to transform, because
                        // its call can also fail.
                        return as_optional_text(clients::detect_running_client_process(args.text("clientId")));
                    }});

    // ---- Client processes ----
    rows.push_back({"pick_client_executable",
                    {{"clientName", Kind::RequiredText}},
                    RunsOn::UiThread,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // The one row built in this function that runs on the UI thread; the
                        // others here go to the task pool.
                        return transform(clients::processes::pick_client_executable(args.text("clientName")),
                                         as_optional_text);
                    }});
    rows.push_back({"launch_client_app",
                    {{"clientId", Kind::RequiredText}, {"customPath", Kind::OptionalText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // A missing or null customPath arrives as nullopt, while "" arrives as a
                        // present, empty path.
                        return transform(clients::process_manager::launch_client_app(
                                             args.text("clientId"), args.optional_text("customPath")),
                                         as_reply);
                    }});
    rows.push_back({"kill_client_process",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return Reply(clients::process_manager::kill_client_process(args.text("clientId")));
                    }});
    rows.push_back({"open_external_url",
                    {{"url", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Success carries no data for the page, hence as_null in place of
                        // as_reply.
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
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // The inner lambda captures args by reference, which is sound because
                        // holding_client_lock runs it before returning and does not store it. Its
                        // explicit Result return type matches what holding_client_lock hands back.
                        return holding_client_lock(args.text("clientId"), [&]() -> Result {
                            // models keeps the difference between no list (nullopt) and an empty
                            // one. The type given to records must be the one named in
                            // record_list_arg above, since each element is stored as a std::any of
                            // exactly that type.
                            return transform(clients::injector::inject_client_configuration(
                                                 args.text("clientId"), args.text("gatewayUrl"), args.text("apiKey"),
                                                 args.optional_text("brandId"), args.optional_text("brandName"),
                                                 args.records<clients::InjectedModelItem>("models")),
                                             as_reply);
                        });
                    }});

    // ---- Image skill ----
    rows.push_back({"inject_image_skill",
                    {{"clientId", Kind::RequiredText},
                     {"gatewayUrl", Kind::RequiredText},
                     {"apiKey", Kind::RequiredText},
                     {"defaultTextModel", Kind::OptionalText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Takes the lock under the same clientId as the configuration injection,
                        // so for one client the two wait for each other even when both are on the
                        // pool.
                        return holding_client_lock(args.text("clientId"), [&]() -> Result {
                            return transform(clients::injector_skills::inject_image_skill_unified(
                                                 args.text("clientId"), args.text("gatewayUrl"), args.text("apiKey"),
                                                 args.optional_text("defaultTextModel")),
                                             as_reply);
                        });
                    }});
    rows.push_back({"restore_image_skill",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Uses the same key as the skill injection, so a restore cannot interleave
                        // with an injection for that client.
                        return holding_client_lock(args.text("clientId"), [&]() -> Result {
                            return transform(
                                clients::injector_skills::restore_image_skill_unified(args.text("clientId")), as_reply);
                        });
                    }});
    rows.push_back({"check_image_skill_status",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Takes no client lock, so this row does not itself wait for a write in
                        // progress.
                        return Reply(clients::injector_skills::check_image_skill_status(args.text("clientId")));
                    }});

    // ---- Codex state ----
    rows.push_back({"load_codex_quick_config", {}, RunsOn::TaskPool, [](const Arguments&, CommandContext&) -> Result {
                        return transform(clients::codex_state::load_codex_quick_config(), as_reply);
                    }});
    rows.push_back({"save_codex_quick_config",
                    {record_arg<clients::codex_state::CodexQuickConfig>("config")},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // There is no clientId argument, so the lock is named outright. It
                        // excludes the rows that lock by clientId only when they are sent the
                        // identical string "codex"; a changed spelling here would let both write
                        // at once.
                        return holding_client_lock("codex", [&]() -> Result {
                            // record<T> must name the same type as record_arg<T> in the
                            // declaration. A missing or unreadable config has already ended the
                            // call in read_arguments, so the T{} fallback is not reached here.
                            return transform(clients::codex_state::save_codex_quick_config(
                                                 args.record<clients::codex_state::CodexQuickConfig>("config")),
                                             as_reply);
                        });
                    }});
    rows.push_back({"repair_codex_session_visibility",
                    {{"brandId", Kind::OptionalText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Shares the "codex" key with save_codex_quick_config, so a repair and a
                        // save take turns.
                        return holding_client_lock("codex", [&]() -> Result {
                            return transform(
                                clients::codex_state::repair_codex_session_visibility(args.optional_text("brandId")),
                                as_reply);
                        });
                    }});

    // ---- Configuration snapshots ----
    rows.push_back({"list_config_snapshots",
                    {{"clientId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::snapshots::list_config_snapshots(args.text("clientId")), as_reply);
                    }});
    rows.push_back({"restore_config_snapshot",
                    {{"clientId", Kind::RequiredText}, {"snapshotId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Restoring rewrites the client's files, so it holds the same lock as the
                        // injections; list_config_snapshots above takes none.
                        return holding_client_lock(args.text("clientId"), [&]() -> Result {
                            return transform(clients::snapshots::restore_config_snapshot(args.text("clientId"),
                                                                                         args.text("snapshotId")),
                                             as_reply);
                        });
                    }});

    // ---- Installers ----
    rows.push_back({"run_installer_file",
                    {{"fileName", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        return transform(clients::commands::run_installer_file(args.text("fileName")), as_reply);
                    }});
    rows.push_back({"save_and_run_installer",
                    {{"fileName", Kind::RequiredText}, {"fileBase64", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // The declarations check only that both values are strings; whether the
                        // content can be decoded is for save_and_run_installer to settle, and its
                        // error comes back through transform.
                        return transform(
                            clients::commands::save_and_run_installer(args.text("fileName"), args.text("fileBase64")),
                            as_reply);
                    }});
    // The update download: the core fetches the image into the download folder (progress
    // goes to the page as events), then checks and opens it. The transfer and the check
    // take long, so they run on the task pool.
    rows.push_back({"download_installer",
                    {{"downloadId", Kind::RequiredText},
                     {"downloadUrl", Kind::RequiredText},
                     {"fileName", Kind::RequiredText},
                     {"fileSizeBytes", Kind::OptionalCount}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext& context) -> Result {
                        const std::string id = args.text("downloadId");
                        // Captures the events pointer and the id by value, so the callback holds
                        // no reference to args or context. The object behind events still has to
                        // outlive the calls.
                        auto progress = [events = context.events, id](const clients::installer_fetch::Progress& now) {
                            // Without an event channel the download goes on and simply reports no
                            // progress.
                            if (events == nullptr) return;
                            // The id lets the page match an event to its download. With an unknown
                            // size the payload is, for instance,
                            // {"downloadId":"a","received":1024,"total":null}; total is sent as
                            // null rather than left out.
                            events->send(kInstallerProgressEvent,
                                         {{"downloadId", id},
                                          {"received", now.received},
                                          {"total", now.total ? nlohmann::json(*now.total) : nlohmann::json(nullptr)}});
                        };
                        // The braces fill the request by position: id, address, file name,
                        // expected size. The first three are all strings, so swapping two would
                        // still compile. The size is nullopt when the page gives none, and a whole
                        // float such as 5000.0 counts as 5000.
                        return transform(clients::installer_download::download(
                                             {id, args.text("downloadUrl"), args.text("fileName"),
                                              args.optional_count("fileSizeBytes")},
                                             progress),
                                         as_reply);
                    }});
    rows.push_back({"finish_installer_download",
                    {{"downloadId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Identifies the download by downloadId alone, so the page must send the
                        // id it gave to download_installer.
                        return transform(clients::installer_download::finish_download(args.text("downloadId")),
                                         as_reply);
                    }});
    rows.push_back({"cancel_installer_download",
                    {{"downloadId", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // No outcome is looked at: the reply is null whether or not a download
                        // with this id was running.
                        clients::installer_download::cancel_download(args.text("downloadId"));
                        return Reply(nullptr);
                    }});
    rows.push_back({"download_and_run_installer",
                    {{"downloadUrl", Kind::RequiredText}, {"fileName", Kind::RequiredText}},
                    RunsOn::TaskPool,
                    [](const Arguments& args, CommandContext&) -> Result {
                        // Takes no downloadId and passes on no event channel, so this row sends no
                        // progress events, unlike download_installer.
                        return transform(clients::commands::download_and_run_installer(args.text("downloadUrl"),
                                                                                       args.text("fileName")),
                                         as_reply);
                    }});
    rows.push_back({"open_downloads_folder", {}, RunsOn::TaskPool, [](const Arguments&, CommandContext&) -> Result {
                        // An empty declaration list still requires a JSON object as args: {} is
                        // accepted, while null is refused by read_arguments before the operation
                        // runs.
                        return transform(clients::commands::open_downloads_folder(), as_reply);
                    }});

    // Both calls add to the same vector, and the order counts: the desktop rows must come last. As
    // find_command stops at the first match, an appended row that reuses a name from above would
    // not be reached.
    append_gateway_rows(rows);
    append_desktop_rows(rows);

    return rows;
}

}  // namespace

const std::vector<CommandRow>& command_table() {
    // Built on the first call and kept for the rest of the program. Initialization of a local
    // static is thread-safe, so the UI thread and pool threads may both make that first call. The
    // vector is const afterwards, which keeps pointers to its rows valid.
    static const std::vector<CommandRow> table = build_table();
    return table;
}

const CommandRow* find_command(std::string_view name) {
    for (const auto& row : command_table()) {
        // Exact, case-sensitive comparison in table order. The returned pointer refers into the
        // static table, so callers may keep it but must not free it.
        if (row.name == name) return &row;
    }
    return nullptr;
}

// Runs the operation on the calling thread and does not consult the row's RunsOn; choosing the
// thread is up to the caller, which can get the row from find_command first.
CallOutcome run_command(const CommandRow& row, const nlohmann::json& args, CommandContext& context) {
    auto arguments = read_arguments(row.name, row.args, args);
    // Unreadable arguments stop the call before the operation starts, so nothing has been changed
    // when BadArguments is returned. Rejected, by contrast, comes from the operation itself, which
    // may already have done part of its work.
    if (!arguments) return {CallOutcome::Kind::BadArguments, {}, arguments.error()};
    auto result = row.operation(*arguments, context);
    if (!result) return {CallOutcome::Kind::Rejected, {}, result.error()};
    return {CallOutcome::Kind::Replied, std::move(*result), {}};
}

// Lookup and run in one step, on the calling thread. An unknown name gives NotHandled, a kind of
// its own, so a caller can tell it from a command that ran and failed.
CallOutcome dispatch(std::string_view name, const nlohmann::json& args, CommandContext& context) {
    const CommandRow* row = find_command(name);
    if (row == nullptr) {
        return {CallOutcome::Kind::NotHandled, {}, "command " + std::string(name) + " not found"};
    }
    return run_command(*row, args, context);
}

// Compact output on one line, with non-ASCII text kept as UTF-8 rather than escaped. The replace
// handler matters for strings from outside, such as paths: invalid UTF-8 bytes become U+FFFD,
// where the default handler would throw and the reply would be lost.
std::string reply_text(const Reply& reply) { return reply.dump(-1, ' ', false, Reply::error_handler_t::replace); }

}  // namespace app
