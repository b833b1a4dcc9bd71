// The headless command line: `zarvo-ai invoke COMMAND [ARGS]`, `zarvo-ai status [--json]`,
// `--help`, `--version`.
#pragma once

#include <span>

namespace app {

// Exit status: 0 replied (compact JSON on standard output), 1 the command rejected
// (its message on standard error), 2 the call itself was unusable.
[[nodiscard]] int run_invoke(std::span<char*> args);

// Exit status of `status` when there are no figures: signed out, not running, or no status
// to be found (its line says which).
inline constexpr int kStatusNotShown = 3;

// Exit status: 0 the figures were printed, kStatusNotShown, 2 bad call.
[[nodiscard]] int run_status(std::span<char*> args);

void print_help();

}  // namespace app
