// Running work on the thread that owns a GLib main context: queued as a one-off callback of
// that context, from any thread. `call_on` also waits for the answer, so it must never be
// called from the context's own thread.
#pragma once

#include <glib.h>

#include <functional>
#include <future>
#include <utility>

namespace clients {

void invoke_on(GMainContext* context, std::function<void()> work);

template <class Work>
auto call_on(GMainContext* context, Work work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    invoke_on(context, [&task] { task(); });
    return result.get();
}

}  // namespace clients
