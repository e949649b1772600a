/*
 * Runs one background thread that purges the store, and the attempt ledger if there is one, then
 * sleeps until the interval ends or Stop wakes it. The mutex guards only the stop flag and is
 * released during a purge, so Stop can set the flag at once and then wait in the join.
 */
#include "server/account/ExpiryPurger.h"

namespace bfs {

// The thread starts inside the initializer list, so worker_ must stay the last member declared:
// Run reads the others at once.
ExpiryPurger::ExpiryPurger(Store& store, std::chrono::milliseconds interval,
                           std::chrono::hours deviceRetention, Log log,
                           std::shared_ptr<AttemptLedger> attempts)
    : store_(store), interval_(interval), deviceRetention_(deviceRetention), log_(std::move(log)),
      attempts_(std::move(attempts)), worker_([this] { Run(); }) {}

ExpiryPurger::~ExpiryPurger() {
    Stop();
}

void ExpiryPurger::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_one();
    // A second Stop, such as the destructor's after an explicit one, finds the thread already
    // joined.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ExpiryPurger::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        PurgeOnce();
        lock.lock();
        // The predicate ignores spurious wake-ups and notices a stop requested while the purge ran
        // unlocked.
        stopped_.wait_for(lock, interval_, [this] { return stopping_; });
    }
}

void ExpiryPurger::PurgeOnce() {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto purged = store_.PurgeExpired(now);
    if (!purged) {
        log_(std::string("purging expired sessions and reset tokens failed: ") +
             StoreErrorName(purged.Error()));
    } else if (*purged > 0) {
        log_("purged " + std::to_string(*purged) + " expired sessions and reset tokens");
    }
    const auto devices = store_.PurgeDevices(now - deviceRetention_);
    if (!devices) {
        log_(std::string("purging unseen devices failed: ") + StoreErrorName(devices.Error()));
    } else if (*devices > 0) {
        log_("purged " + std::to_string(*devices) + " devices unseen for " +
             std::to_string(deviceRetention_.count() / 24) + " days");
    }
    if (attempts_) {
        try {
            attempts_->Purge(AttemptLedger::Clock::now());
        } catch (const std::exception&) {
            // The ledger has logged it; the next purge tries again.
        }
    }
}

} // namespace bfs
