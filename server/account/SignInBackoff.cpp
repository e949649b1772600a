/*
 * Keeps a failure count and the time of the last failure per key, and works out from them how long
 * the key must wait. A caller asks WaitFor before checking a password and reports the outcome with
 * Failed or Succeeded; WaitFor itself counts nothing. Times come from the caller, and mutex_
 * guards the table.
 */
#include "server/account/SignInBackoff.h"

namespace bfs {

namespace {

constexpr std::size_t PruneAbove = 10000;

} // namespace

SignInBackoff::SignInBackoff(Rules rules) : rules_(rules) {}

std::chrono::seconds SignInBackoff::DelayAfter(int failures) const {
    // With 5 free failures and a 300 s cap, the 5th gives 0 s, the 6th 1 s, the 8th 4 s, the 14th
    // 256 s, and the 15th 300 s instead of 512 s.
    const int beyond = failures - rules_.freeFailures;
    if (beyond <= 0) {
        return std::chrono::seconds(0);
    }
    // 1 s after the first failure beyond the free ones, doubling, capped (the shift stays small).
    const auto delay = std::chrono::seconds(1LL << std::min(beyond - 1, 20));
    return std::min(delay, rules_.maxDelay);
}

std::optional<std::chrono::seconds> SignInBackoff::WaitFor(const std::string& key,
                                                           Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end() || now - found->second.last >= rules_.forgetAfter) {
        return std::nullopt;
    }
    const auto allowedAt = found->second.last + DelayAfter(found->second.failures);
    if (now >= allowedAt) {
        return std::nullopt;
    }
    // Rounded up, so that a client that waits the given seconds is let in.
    return std::chrono::ceil<std::chrono::seconds>(allowedAt - now);
}

void SignInBackoff::Failed(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto& entry = entries_[key];
    // A key quiet for the forget time starts again at one, even if its old entry was not pruned.
    if (entry.failures > 0 && now - entry.last >= rules_.forgetAfter) {
        entry.failures = 0;
    }
    ++entry.failures;
    entry.last = now;
    if (entries_.size() > PruneAbove) {
        Prune(now);
    }
}

void SignInBackoff::Succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void SignInBackoff::Prune(Clock::time_point now) {
    // The same test as in WaitFor, so dropping these entries changes no answer. Failed already
    // holds mutex_, which must not be locked twice.
    std::erase_if(entries_, [&](const auto& item) { return now - item.second.last >= rules_.forgetAfter; });
}

std::string SignInBackoff::WaitText(std::chrono::seconds wait) {
    return "Too many failed sign-ins. Try again in " + std::to_string(wait.count()) + " seconds.";
}

} // namespace bfs
