// Process entry: the headless CLI verbs, otherwise the desktop program.
#include <cstring>
#include <iostream>
#include <span>

#include "app/app_identity.hpp"
#include "app/cli.hpp"
#include "app/shell/desktop_app.hpp"
#include "app/shell/shell_options.hpp"

int main(int argc, char** argv) {
    std::span<char*> args(argv + 1, static_cast<size_t>(argc - 1));
    // Only the first argument picks the mode: none at all, or a desktop option, starts the shell,
    // and the parser then gets the whole list, that first argument included.
    if (args.empty() || shell::is_desktop_option(args[0])) {
        auto options = shell::parse_shell_options(args);
        if (!options) {
            std::cerr << "zarvo-ai: " << options.error() << "\n";
            return 2;
        }
        return shell::run(*options);
    }
    if (std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0) {
        app::print_help();
        return 0;
    }
    if (std::strcmp(args[0], "--version") == 0) {
        std::cout << "zarvo-ai " << app::identity::kVersion << "\n";
        return 0;
    }
    // The verb itself is dropped, so for `invoke x y` the handler gets just `x y`; what it returns
    // becomes the exit status.
    if (std::strcmp(args[0], "invoke") == 0) return app::run_invoke(args.subspan(1));
    if (std::strcmp(args[0], "status") == 0) return app::run_status(args.subspan(1));
    std::cerr << "unknown option: " << args[0] << " (see zarvo-ai --help)\n";
    return 2;
}
