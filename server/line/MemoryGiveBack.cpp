/*
 * Trims the allocator's heap on a worker thread once counted activity has gone quiet. Look
 * compares the event counter with its last reading and, when a trim is due, sets wanted_ under
 * mutex_ and wakes the worker. Work then trims and logs the resident memory before and after.
 */
#include "server/line/MemoryGiveBack.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace bfs {

namespace {

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

MemoryGiveBack::MemoryGiveBack(std::size_t least, std::function<void(std::string_view)> log)
    : least_(least), log_(std::move(log)), worker_([this] { Work(); }) {}

MemoryGiveBack::~MemoryGiveBack() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void MemoryGiveBack::Look() {
    const auto events = events_.load(std::memory_order_relaxed);
    const auto fresh = events - seen_;
    seen_ = events;
    sinceTrim_ += fresh;
    // With least_ at 100, looks that find 80, 30 and 0 new events ask for a trim at the third; a
    // quiet look below the threshold keeps the sum.
    if (fresh != 0 || sinceTrim_ < least_) {
        return;
    }
    sinceTrim_ = 0;
    {
        std::lock_guard lock(mutex_);
        wanted_ = true;
    }
    wake_.notify_one();
}

void MemoryGiveBack::Work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (stopping_) {
            return;
        }
        wanted_ = false;
        // Unlocked while trimming, so Look need not wait for it; a request made meanwhile sets
        // wanted_ again and is served in the next round.
        lock.unlock();
        const long before = ResidentKiB();
        ::malloc_trim(0);
        const long after = ResidentKiB();
        ++trims_;
        if (log_) {
            log_("memory given back after a load: " + std::to_string(after / 1024) + " MiB resident (was " +
                 std::to_string(before / 1024) + " MiB)");
        }
        lock.lock();
    }
}

} // namespace bfs
