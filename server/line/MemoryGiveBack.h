#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace bfs {

// Gives the allocator's free memory back to the system (malloc_trim) once a load has passed: after
// at least `least` events of load (handshakes, connection ends) followed by one look at which none
// came. Without it the peaks of a burst (handshakes, closing connections) stay in the allocator's
// free lists, spread over each thread's arena, long after the load. The trim runs on a thread of
// its own, so no loop waits for it.
class MemoryGiveBack {
public:
    MemoryGiveBack(std::size_t least, std::function<void(std::string_view)> log);
    ~MemoryGiveBack();
    MemoryGiveBack(const MemoryGiveBack&) = delete;
    MemoryGiveBack& operator=(const MemoryGiveBack&) = delete;

    // One event of load; from any thread.
    void Count() { events_.fetch_add(1, std::memory_order_relaxed); }
    // Whether a load has passed since the last look; then the trim is started. From one thread,
    // at a steady pace (the server looks once a second).
    void Look();
    // Trims done so far (for tests and the benchmark).
    std::size_t Trims() const { return trims_; }

private:
    void Work();

    std::size_t least_;
    std::function<void(std::string_view)> log_;
    std::atomic<std::size_t> events_{0};
    std::size_t seen_ = 0;      // events at the last look
    std::size_t sinceTrim_ = 0; // events since the last trim
    std::atomic<std::size_t> trims_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace bfs
