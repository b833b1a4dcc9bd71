// `invoke` runs one command of the table exactly as the page would call it.
#include "app/cli.hpp"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "app/app_identity.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/task_path.hpp"

namespace app {

// Prints the help text and runs single commands without a window. Both work from the command
// table: the help lists its rows, and run_invoke looks a row up by name, parses the JSON
// arguments, runs the command and turns its outcome into output and an exit status. Replies go to
// standard output and every error to standard error, so a script can read the reply by itself.
void print_help() {
    std::cout << identity::kDescription << "\n"
              << "version " << identity::kVersion << "\n"
              << "\n"
              << "Usage:\n"
              << "  zarvo-ai [--api-origin URL]      start the desktop window; URL (http(s)://host[:port])\n"
              << "                                   is stored as the page's service origin override\n"
              << "  zarvo-ai --automation            start for WebKitWebDriver (end-to-end tests)\n"
              << "  zarvo-ai invoke COMMAND [ARGS]   run one native command headless\n"
              << "  zarvo-ai status [--json]         what the running program shows in its tray\n"
              << "  zarvo-ai --help | --version\n"
              << "\n"
              << "ARGS is a JSON object of named arguments ({} when absent); \"-\" reads it\n"
              << "from standard input, so secrets stay out of the process list.\n"
              << "The reply is printed as one line of JSON. Exit status: 0 replied,\n"
              << "1 the command rejected (message on standard error), 2 bad call.\n"
              << "\n"
              << "status prints the default plan's line (e.g. \"Pro · 5h 58% · 2h 13m\"), or with\n"
              << "--json one object {text, tooltip, class, percentage} for Waybar; class is one\n"
              << "of ok, low, critical, empty, signed-out. Exit status: 0 the figures were\n"
              << "printed, 3 signed out, not running or no status to be found (the line says\n"
              << "which; the JSON object is printed all the same), 2 bad call.\n"
              << "\n"
              << "Commands:\n";
    for (const auto& row : command_table()) std::cout << "  " << row.name << "\n";
}

// Expects the command name first, so the word `invoke` must already be stripped from the
// arguments.
int run_invoke(std::span<char*> args) {
    if (args.empty() || args.size() > 2) {
        std::cerr << "usage: zarvo-ai invoke COMMAND [ARGS|-]\n";
        return 2;
    }
    std::string_view name = args[0];
    std::string text = "{}";
    if (args.size() == 2) {
        text = args[1];
        // Only a lone "-" reads standard input, and it reads to the end, so the call waits until
        // the input is closed.
        if (text == "-") text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    // The name is checked before the arguments are parsed, so an unknown command with broken JSON
    // is reported as unknown.
    const CommandRow* row = find_command(name);
    if (row == nullptr) {
        std::cerr << "unknown command: " << name << " (see zarvo-ai --help)\n";
        return 2;
    }
    auto parsed = parse_argument_object(text);
    if (!parsed) {
        std::cerr << "invalid args for command `" << name << "`: " << parsed.error() << "\n";
        return 2;
    }
    // With no window set, the window commands are rejected with a message and exit status 1.
    CommandContext context;  // headless: no window
    CallOutcome outcome = run_on_its_thread(*row, *parsed, context);
    switch (outcome.kind) {
        case CallOutcome::Kind::Replied:
            std::cout << reply_text(outcome.reply) << "\n";
            std::cout.flush();
            // The flush comes first so that a failed write, such as to a full disk, shows in the
            // stream state and is not reported as success.
            return std::cout.good() ? 0 : 2;
        case CallOutcome::Kind::Rejected:
            std::cerr << outcome.message << "\n";
            return 1;
        case CallOutcome::Kind::NotHandled:
        case CallOutcome::Kind::BadArguments:
            std::cerr << outcome.message << "\n";
            return 2;
    }
    return 2;
}

}  // namespace app
