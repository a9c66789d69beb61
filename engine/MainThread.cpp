/*
 * Queues callbacks under a mutex and runs them in batches on the thread that calls runPending().
 */
#include "MainThread.h"

#include <deque>
#include <mutex>

namespace eng {
namespace mainthread {

namespace {
std::mutex g_mutex;
std::deque<std::function<void()>> g_tasks;
} // namespace

void post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tasks.push_back(std::move(task));
}

size_t runPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Emptying the queue first lets tasks run without the lock, so a task may call post(); its
        // new work waits for the next batch.
        batch.swap(g_tasks);
    }
    for (auto& task : batch) task();
    return batch.size();
}

size_t pendingCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_tasks.size();
}

} // namespace mainthread
} // namespace eng
