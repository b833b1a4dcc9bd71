// The command table: every native command the page may call, with its arguments (key,
// kind), the thread it runs on and its operation. The desktop bridge and the headless
// CLI both dispatch through it, so both answer exactly the same.
#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/arguments.hpp"
#include "app/commands/window_control.hpp"

namespace app {

enum class RunsOn { UiThread, TaskPool };

// Replies keep the key order of their records, hence the order-keeping JSON type.
using Reply = nlohmann::ordered_json;
using Operation = std::function<std::expected<Reply, std::string>(const Arguments&, CommandContext&)>;

struct CommandRow {
    std::string_view name;
    std::vector<ArgSpec> args;
    RunsOn runs_on;
    Operation operation;
};

[[nodiscard]] const std::vector<CommandRow>& command_table();

// Exact, case-sensitive lookup; null when the name is not in the table.
[[nodiscard]] const CommandRow* find_command(std::string_view name);

// How one call ended. NotHandled and BadArguments are the bridge's own rejections:
// nothing of the command ran.
struct CallOutcome {
    enum class Kind { Replied, Rejected, NotHandled, BadArguments };
    Kind kind;
    Reply reply;          // Replied
    std::string message;  // every other kind
};

// Reads the arguments of `row` and runs its operation on the calling thread.
[[nodiscard]] CallOutcome run_command(const CommandRow& row, const nlohmann::json& args, CommandContext& context);

// Looks the name up, then runs it as above.
[[nodiscard]] CallOutcome dispatch(std::string_view name, const nlohmann::json& args, CommandContext& context);

// The reply as one line of compact JSON; invalid UTF-8 from other programs' files is
// replaced rather than failing the reply.
[[nodiscard]] std::string reply_text(const Reply& reply);

}  // namespace app
