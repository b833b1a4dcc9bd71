// The task path under its earlier path, for code that still includes it from here; it
// lives in app/commands/.
#pragma once

#include "app/commands/task_path.hpp"
