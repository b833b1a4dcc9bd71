// Worker threads with a queue; completions are handed to the UI main context.
#include "app/shell/task_pool.hpp"

#include "app/shell/glib_handles.hpp"

namespace shell {

struct TaskPool::Shared {
    GMainContextHandle ui_context;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> queue;
    std::size_t running = 0;
    std::size_t idle_workers = 0;
    bool stopping = false;
};

namespace {

gboolean run_completion(gpointer data) {
    (*static_cast<TaskPool::Completion*>(data))();
    return G_SOURCE_REMOVE;
}

void free_completion(gpointer data) { delete static_cast<TaskPool::Completion*>(data); }

}  // namespace

TaskPool::TaskPool(std::size_t max_workers, GMainContext* ui_context)
    : shared_(std::make_shared<Shared>()), max_workers_(max_workers == 0 ? 1 : max_workers) {
    shared_->ui_context.reset(g_main_context_ref(ui_context != nullptr ? ui_context : g_main_context_default()));
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    // A worker blocked in a long task (a download) must not hold up the exit: it keeps
    // the shared state alive and finishes on its own; its completion is never run.
    for (auto& worker : workers_) worker.detach();
}

void TaskPool::post(Task task) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(task));
        start_worker_if_needed();
    }
    shared_->wake.notify_one();
}

bool TaskPool::busy() const {
    std::lock_guard lock(shared_->mutex);
    return !shared_->queue.empty() || shared_->running > 0;
}

void TaskPool::start_worker_if_needed() {
    if (shared_->idle_workers >= shared_->queue.size() || workers_.size() >= max_workers_) return;
    workers_.emplace_back(&TaskPool::work_loop, shared_);
    ++shared_->idle_workers;
}

void TaskPool::work_loop(std::shared_ptr<Shared> shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
        if (shared->stopping) return;
        Completion completion;
        {
            Task task = std::move(shared->queue.front());
            shared->queue.pop_front();
            --shared->idle_workers;
            ++shared->running;
            lock.unlock();
            completion = task();
        }  // The task is gone before its completion can run (and drop the last references).

        lock.lock();
        --shared->running;
        ++shared->idle_workers;
        // Handed over even while stopping: whatever the completion holds (a reply to the
        // page) must be released on the UI thread, never here.
        if (completion) {
            const GSourceHandle source(g_idle_source_new());
            g_source_set_callback(source.get(), run_completion, new Completion(std::move(completion)),
                                  free_completion);
            g_source_attach(source.get(), shared->ui_context.get());
        }
    }
}

}  // namespace shell
