// The hasher's limit on Argon2id calls at once, watched through a stand-in for libsodium's calls.
#include "server/account/PasswordHasher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace bfs {
namespace {

// Stands in for the hash and the verification: every call stays inside until the gate opens, and
// the probe counts how many are inside, now and at most.
class GatedArgon2 {
public:
    PasswordHasher::Argon2 Argon2() {
        PasswordHasher::Argon2 argon2;
        argon2.hash = [this](std::string_view, const PasswordHasher::Cost&) -> std::optional<std::string> {
            Enter();
            return "stand-in hash";
        };
        argon2.verify = [this](const std::string&, std::string_view) {
            Enter();
            return true;
        };
        return argon2;
    }

    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void Close() {
        std::lock_guard lock(mutex_);
        open_ = false;
        most_ = 0;
    }

    int Inside() const {
        std::lock_guard lock(mutex_);
        return inside_;
    }
    int Most() const {
        std::lock_guard lock(mutex_);
        return most_;
    }

private:
    void Enter() {
        std::unique_lock lock(mutex_);
        ++inside_;
        most_ = std::max(most_, inside_);
        changed_.wait(lock, [this] { return open_; });
        --inside_;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true; // the hasher's own hash at construction passes
    int inside_ = 0;
    int most_ = 0;
};

TEST(PasswordHasherLimit, HashesAndVerificationsTogetherRunAtMostTheLimitAtOnceTheRestWait) {
    struct Case {
        int configured;
        int limit;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
        GatedArgon2 argon2;
        PasswordHasher hasher(PasswordHasher::Cost::Lightest(), c.configured, argon2.Argon2());
        ASSERT_EQ(hasher.Concurrency(), c.limit);
        argon2.Close();
        const int calls = 2 * c.limit + 3;
        std::vector<std::thread> callers;
        for (int i = 0; i < calls; ++i) {
            callers.emplace_back([&hasher, i] {
                if (i % 2 == 0) {
                    hasher.Hash("a password");
                } else {
                    hasher.Verify("an encoded hash", "a password");
                }
            });
        }
        // Every caller has arrived once each one is either inside or waiting for a slot.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (argon2.Inside() + hasher.Queued() < calls && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(argon2.Inside(), c.limit) << "configured " << c.configured;
        EXPECT_EQ(hasher.Queued(), calls - c.limit) << "configured " << c.configured;
        argon2.Open();
        for (auto& caller : callers) {
            caller.join();
        }
        EXPECT_EQ(argon2.Most(), c.limit) << "configured " << c.configured;
        EXPECT_EQ(hasher.Queued(), 0);
    }
}

} // namespace
} // namespace bfs
