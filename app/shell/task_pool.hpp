// The async task pool: long commands run on worker threads, and what they hand back runs
// on the UI thread's main context, so replies to the page are always sent from there.
#pragma once

#include <glib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class TaskPool {
public:
    // A task does its work on a worker and returns what must then run on the UI thread.
    using Completion = std::function<void()>;
    using Task = std::function<Completion()>;

    // `ui_context` is the main context of the UI thread (null: the global default).
    explicit TaskPool(std::size_t max_workers, GMainContext* ui_context = nullptr);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues the task; workers start lazily, up to the maximum.
    void post(Task task);

    // Whether a task is queued or running (a shutdown must not wait for a download).
    [[nodiscard]] bool busy() const;

private:
    struct Shared;
    void start_worker_if_needed();
    static void work_loop(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
    std::size_t max_workers_;
    std::vector<std::thread> workers_;
};

}  // namespace shell
