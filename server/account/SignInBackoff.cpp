/*
 * Turns the ledger's failure counts into waiting times. Callers ask WaitFor before they check a
 * password, then report the outcome with Failed or Succeeded. No wait is stored: it is worked out
 * anew from the count and the time since the last failure.
 */
#include "server/account/SignInBackoff.h"

#include "server/account/MemoryAttemptLedger.h"

#include <algorithm>

namespace bfs {

SignInBackoff::SignInBackoff(Rules rules, std::shared_ptr<AttemptLedger> ledger, std::string kind)
    : rules_(rules), ledger_(ledger ? std::move(ledger) : std::make_shared<MemoryAttemptLedger>()),
      kind_(kind.empty() ? std::string() : kind + " ") {}

std::chrono::seconds SignInBackoff::DelayAfter(int failures) const {
    // With 5 free failures, the fifth gives no wait, the sixth 1 s, the ninth 8 s and the
    // fourteenth 256 s; the fifteenth would give 512 s and is cut to a cap of 300 s.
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
    const auto failures = ledger_->FailuresOf(LedgerKey(key), now);
    if (!failures) {
        return std::nullopt;
    }
    // Time already passed counts towards the wait: 400 ms after a failure that costs 1 s, 600 ms
    // are left, which the rounding below turns into 1 s.
    const auto left = DelayAfter(failures->count) - failures->sinceLast;
    if (left <= std::chrono::milliseconds(0)) {
        return std::nullopt;
    }
    // Rounded up, so that a client that waits the given seconds is let in.
    return std::chrono::ceil<std::chrono::seconds>(left);
}

void SignInBackoff::Failed(const std::string& key, Clock::time_point now) {
    ledger_->CountFailure(LedgerKey(key), rules_.forgetAfter, now);
}

void SignInBackoff::Succeeded(const std::string& key) {
    ledger_->Forget(LedgerKey(key));
}

std::string SignInBackoff::WaitText(std::chrono::seconds wait) {
    return "Too many failed sign-ins. Try again in " + std::to_string(wait.count()) + " seconds.";
}

} // namespace bfs
