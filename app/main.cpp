// Process entry: the headless CLI verbs, otherwise the desktop program.
#include <cstring>
#include <iostream>
#include <span>

#include "app/cli.hpp"

int main(int argc, char** argv) {
    std::span<char*> args(argv + 1, static_cast<size_t>(argc - 1));
    if (!args.empty()) {
        if (std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0) {
            app::print_help();
            return 0;
        }
        if (std::strcmp(args[0], "--version") == 0) {
            std::cout << "zarvo-ai " << app::kVersion << "\n";
            return 0;
        }
        if (std::strcmp(args[0], "invoke") == 0) return app::run_invoke(args.subspan(1));
        std::cerr << "unknown option: " << args[0] << " (see zarvo-ai --help)\n";
        return 2;
    }
    // The desktop window arrives with the shell; until then, explain the headless use.
    app::print_help();
    return 0;
}
