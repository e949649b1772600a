#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bfs {

// A fixed number of threads that run posted tasks, for the work of a request (store calls, password
// hashes) that must not hold the event loop. Stopping runs what is still queued first.
class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Stops (see Stop).
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a task; it must not throw. After Stop the task runs at once on the caller's thread.
    void Post(std::function<void()> task);

    // Runs every queued task, then ends the threads. Later calls do nothing.
    void Stop();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace bfs
