// A random secret for one run of the program, known only to the native side and to the
// bridge script injected into the app's own top frame.
#pragma once

#include <expected>
#include <string>

namespace shell {

// 32 random bytes from the kernel, as 64 hexadecimal digits.
[[nodiscard]] std::expected<std::string, std::string> make_session_secret();

}  // namespace shell
