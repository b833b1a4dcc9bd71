// The headless command line: `zarvo-ai invoke COMMAND [ARGS]`, `--help`, `--version`.
#pragma once

#include <span>

namespace app {

// Exit status: 0 replied (compact JSON on standard output), 1 the command rejected
// (its message on standard error), 2 the call itself was unusable.
[[nodiscard]] int run_invoke(std::span<char*> args);

void print_help();

}  // namespace app
