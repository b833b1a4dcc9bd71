// The command table under its earlier path, for code that still includes it from here;
// the table lives in app/commands/.
#pragma once

#include "app/commands/command_table.hpp"
