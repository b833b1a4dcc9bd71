// The task path of the headless CLI and of in-process callers: a command row marked for
// the task pool runs on its own thread, so a long download does not hold up the commands
// that follow. (The desktop shell runs such rows on its own worker pool.)
#pragma once

#include <future>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/commands/command_table.hpp"

namespace app {

// Starts the row at once on a new thread; the future holds its outcome. The row must
// outlive the call (rows of command_table() live as long as the process), and the context
// is copied, as the task may outlast the caller's frame.
[[nodiscard]] inline std::future<CallOutcome> start_on_task_path(const CommandRow& row, nlohmann::json args,
                                                                 CommandContext context) {
    return std::async(std::launch::async, [&row, args = std::move(args), context]() mutable {
        return run_command(row, args, context);
    });
}

// Runs a call the way its row asks: UI rows on the calling thread, task rows on the task path.
[[nodiscard]] inline CallOutcome run_on_its_thread(const CommandRow& row, const nlohmann::json& args,
                                                   CommandContext& context) {
    if (row.runs_on == RunsOn::TaskPool) return start_on_task_path(row, args, context).get();
    return run_command(row, args, context);
}

}  // namespace app
