/*
 * Worker threads share one queue under mutex_: Post adds a task and wakes a thread, Run takes the
 * oldest first, and Stop joins the threads once the queue is empty.
 */
#include "server/http/WorkerPool.h"

#include <algorithm>

namespace bfs {

WorkerPool::WorkerPool(int threads) {
    // A count of zero or less still gives one thread.
    for (int i = 0; i < std::max(1, threads); ++i) {
        workers_.emplace_back([this] { Run(); });
    }
}

WorkerPool::~WorkerPool() {
    Stop();
}

void WorkerPool::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            tasks_.push_back(std::move(task));
            queued_.notify_one();
            return;
        }
    }
    // Runs outside the lock, so the task may itself call Post.
    task();
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (auto& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void WorkerPool::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) {
            return; // stopping, and nothing left to do
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // Released during the task, so other threads can queue and take work.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace bfs
