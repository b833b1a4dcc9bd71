// A random secret for one run of the program, known only to the native side and to the
// bridge script injected into the app's own top frame.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace shell {

// 32 random bytes from the kernel, as 64 hexadecimal digits.
[[nodiscard]] std::expected<std::string, std::string> make_session_secret();

// Whether `given` is the secret; compares without an early exit, so timing tells nothing
// about it. An empty secret matches nothing.
[[nodiscard]] bool is_session_secret(std::string_view given, std::string_view secret);

}  // namespace shell
