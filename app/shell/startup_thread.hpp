// Start-up work that runs on a thread of its own with an 8 MiB stack, joined before the
// event loop starts; the thread exists only for that work.
#pragma once

#include <expected>
#include <functional>
#include <string>

namespace shell {

inline constexpr std::size_t kStartupStackBytes = 8u * 1024u * 1024u;

// Runs `work` on the start-up thread and waits for it. The error value means the thread
// could not be started; `work` reports its own failures through what it captures.
[[nodiscard]] std::expected<void, std::string> run_on_startup_thread(const std::function<void()>& work);

}  // namespace shell
