/*
 * Keeps two maps under one mutex: failure counts that lapse at a set time, and request budgets
 * that refill as time passes. The caller supplies the current time, and expiry is judged by it
 * alone. Lapsed entries are treated as absent even before they are erased, so purging only frees
 * memory and changes no answer.
 */
#include "server/account/MemoryAttemptLedger.h"

#include <algorithm>

namespace bfs {

namespace {

constexpr std::size_t PurgeAbove = 10000;

} // namespace

std::optional<AttemptLedger::Failures> MemoryAttemptLedger::FailuresOf(const std::string& key,
                                                                       Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto found = failures_.find(key);
    if (found == failures_.end() || now >= found->second.forgetAt) {
        return std::nullopt;
    }
    return Failures{found->second.count,
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - found->second.last)};
}

void MemoryAttemptLedger::CountFailure(const std::string& key, std::chrono::seconds forgetAfter,
                                       Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (failures_.size() >= PurgeAbove) {
        // Purging comes before the entry is fetched, since it could erase the very entry that the
        // reference below points to.
        PurgeLocked(now);
    }
    auto& entry = failures_[key];
    // A lapsed entry may still be in the map; its count restarts so that this failure becomes the
    // first, matching FailuresOf, which already ignores it.
    if (entry.count > 0 && now >= entry.forgetAt) {
        entry.count = 0;
    }
    ++entry.count;
    entry.last = now;
    entry.forgetAt = now + forgetAfter;
}

void MemoryAttemptLedger::Forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    failures_.erase(key);
}

std::optional<std::chrono::seconds> MemoryAttemptLedger::Take(const std::string& key, int burst,
                                                              std::chrono::seconds interval,
                                                              Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto found = buckets_.find(key);
    if (found == buckets_.end()) {
        if (buckets_.size() >= PurgeAbove) {
            PurgeLocked(now);
        }
        // A new key starts with a full budget, from which this request is then taken below.
        found = buckets_.emplace(key, Bucket{static_cast<double>(burst), now, now}).first;
    }
    Bucket& bucket = found->second;
    const double seconds = std::chrono::duration<double>(interval).count();
    // `now` was read before the lock was taken, so another thread may have stored a later time; a
    // negative gap counts as zero and takes nothing away.
    const double elapsed = std::max(0.0, std::chrono::duration<double>(now - bucket.refilled).count());
    // With burst 5, interval 10 s and 0.2 left, 3 s later there is 0.5: refused, with a wait of 5
    // s and a full budget in 45 s.
    bucket.left = std::min<double>(burst, bucket.left + elapsed / seconds);
    bucket.refilled = now;
    const bool granted = bucket.left >= 1.0;
    if (granted) {
        bucket.left -= 1.0;
    }
    // From this moment the bucket equals a fresh one, so PurgeLocked can drop it without granting
    // anything extra.
    bucket.fullAt = now + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>((burst - bucket.left) * seconds));
    if (granted) {
        return std::nullopt;
    }
    const auto wait = std::chrono::duration<double>(seconds * (1.0 - bucket.left));
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(wait));
}

std::size_t MemoryAttemptLedger::Purge(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return PurgeLocked(now);
}

std::size_t MemoryAttemptLedger::PurgeLocked(Clock::time_point now) {
    return std::erase_if(failures_, [&](const auto& item) { return now >= item.second.forgetAt; }) +
           std::erase_if(buckets_, [&](const auto& item) { return now >= item.second.fullAt; });
}

} // namespace bfs
