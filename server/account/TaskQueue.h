#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace bfs {

// Runs tasks one after another, in the order they were posted, on a thread of its own, so that a
// request can answer before slow work (a mail) is done. Stopping runs what is still queued first:
// work that a reply has promised is never dropped by a clean stop.
class TaskQueue {
public:
    TaskQueue();
    // Stops (see Stop).
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Queues a task; it must not throw. After Stop the task runs at once on the caller's thread.
    void Post(std::function<void()> task);

    // Runs every queued task, then ends the thread. Later calls do nothing.
    void Stop();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace bfs
