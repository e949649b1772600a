/*
 * Runs posted tasks one by one, in order, on a worker thread. Stop lets the worker finish what is
 * queued and joins it; a later Post runs its task on the caller's thread instead of dropping it.
 */
#include "server/account/TaskQueue.h"

namespace bfs {

TaskQueue::TaskQueue() : worker_([this] { Run(); }) {}

TaskQueue::~TaskQueue() {
    Stop();
}

void TaskQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            tasks_.push_back(std::move(task));
            queued_.notify_one();
            return;
        }
    }
    task();
}

void TaskQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void TaskQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // The wait ends with an empty queue only when stopping, so queued tasks run first.
        if (tasks_.empty()) {
            return;
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // Unlocked while the task runs, so that Post does not wait for it.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace bfs
