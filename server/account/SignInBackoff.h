#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace bfs {

// Slows down password guessing. Failed sign-ins are counted per key (one key per account, one per
// client address); after a key's free failures, each further attempt must wait twice as long as the
// one before (1 s, 2 s, 4 s ... up to the cap) after that key's last failure, and attempts made
// sooner are refused without checking the password. A key's failures are forgotten once it has had
// none for the forget time, and an account's key is cleared by a successful sign-in. The counts live
// in this process only.
class SignInBackoff {
public:
    using Clock = std::chrono::steady_clock;

    struct Rules {
        // Failures allowed before any wait.
        int freeFailures = 5;
        // The longest wait.
        std::chrono::seconds maxDelay{300};
        // Failures are forgotten after this long without one.
        std::chrono::seconds forgetAfter{900};
    };

    explicit SignInBackoff(Rules rules);

    // How long the key must still wait before its next attempt; absent when it may try now.
    std::optional<std::chrono::seconds> WaitFor(const std::string& key, Clock::time_point now) const;

    // Counts a failed attempt of the key.
    void Failed(const std::string& key, Clock::time_point now);

    // Forgets the key's failures.
    void Succeeded(const std::string& key);

    // The text of a refusal for an attempt that came too soon.
    static std::string WaitText(std::chrono::seconds wait);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;
    };

    std::chrono::seconds DelayAfter(int failures) const;
    // Drops forgotten entries once the table has grown, so that many addresses cannot fill memory.
    void Prune(Clock::time_point now);

    Rules rules_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace bfs
