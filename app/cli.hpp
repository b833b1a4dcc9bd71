// The headless command line: `zarvo-ai invoke COMMAND [ARGS]`, `--help`, `--version`.
#pragma once

#include <span>
#include <string_view>

namespace app {

inline constexpr std::string_view kVersion = "1.0.26";

// Exit status: 0 replied (compact JSON on standard output), 1 the command rejected
// (its message on standard error), 2 the call itself was unusable.
[[nodiscard]] int run_invoke(std::span<char*> args);

void print_help();

}  // namespace app
