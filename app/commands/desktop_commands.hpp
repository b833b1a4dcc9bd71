// The rows of the command table that need the desktop shell (tray, notifications, window,
// exit). Outside the shell the context carries none of it and they reject, except exit_app.
#pragma once

#include <vector>

#include "app/commands/command_table.hpp"

namespace app {

// Appends the desktop rows after the core's, in the order of the bridge's vocabulary.
void append_desktop_rows(std::vector<CommandRow>& rows);

}  // namespace app
