// The desktop program's entry: start-up in its fixed order, the event loop, and the end.
#pragma once

#include "app/shell/shell_options.hpp"

namespace shell {

// Exit status 101 reports a failed start-up (the message is on standard error).
inline constexpr int kStartupFailedStatus = 101;

// Runs the desktop program until it is asked to quit; returns the exit status.
[[nodiscard]] int run(const ShellOptions& options);

}  // namespace shell
