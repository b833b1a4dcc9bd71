// The rows of the command table for the local relay: start (or re-apply), stop, status and
// the network check. The relay belongs to the desktop program; the headless CLI has none,
// so there the status says it is not running and starting it is refused.
#pragma once

#include <vector>

#include "app/commands/command_table.hpp"

namespace app {

void append_gateway_rows(std::vector<CommandRow>& rows);

}  // namespace app
