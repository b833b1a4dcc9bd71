// The system's description of an errno value, the text every wrapped failure ends with.
#pragma once

#include <string>

namespace clients {

[[nodiscard]] std::string errno_text(int error);

}  // namespace clients
