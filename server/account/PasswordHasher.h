#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace bfs {

// Argon2id password hashing through libsodium, with at most a few hashes running at once: each one
// takes the cost's memory (64 MiB at the interactive limits), so a burst of sign-ins queues here
// instead of exhausting the machine's memory.
class PasswordHasher {
public:
    // The work of one hash: passes over memory and the memory in bytes.
    struct Cost {
        unsigned long long opsLimit = 0;
        std::size_t memLimit = 0;

        // libsodium's interactive limits (2 passes, 64 MiB): the service's cost.
        static Cost Interactive();
        // The smallest cost libsodium accepts, for tests that hash many passwords.
        static Cost Lightest();
    };

    // The two costly calls, each made while holding a slot: libsodium's, or a test's stand-in that
    // watches how many run at once.
    struct Argon2 {
        // The encoded hash, or nothing when the memory could not be had.
        std::function<std::optional<std::string>(std::string_view password, const Cost& cost)> hash;
        // Whether the password matches the encoded hash (shorter than crypto_pwhash_STRBYTES).
        std::function<bool(const std::string& encoded, std::string_view password)> verify;

        static Argon2 Sodium();
    };

    // A hasher with the given cost that runs at most `concurrentHashes` hashes at a time.
    PasswordHasher(Cost cost, int concurrentHashes, Argon2 argon2 = Argon2::Sodium());

    // The encoded hash of a password (algorithm, cost, salt and digest in one text).
    std::string Hash(std::string_view password);

    // Whether the password matches an encoded hash; false for a malformed one. The hash's own cost
    // is used, so older hashes keep verifying after the cost changes.
    bool Verify(const std::string& encoded, std::string_view password);

    // Spends the time of one verification without an account, so that an unknown name takes as long
    // to refuse as a wrong password.
    void VerifyNothing(std::string_view password);

    // Whether an encoded hash was made with another cost than this hasher's.
    bool NeedsRehash(const std::string& encoded) const;

    // How many hashes may run at once.
    int Concurrency() const { return concurrency_; }

    // How many callers wait for a free slot at this moment.
    int Queued() const;

private:
    // Holds one of the hash slots for its lifetime.
    class Slot {
    public:
        explicit Slot(PasswordHasher& hasher);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        PasswordHasher& hasher_;
    };

    Cost cost_;
    int concurrency_;
    Argon2 argon2_;
    int running_ = 0;
    int queued_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::string dummyHash_;
};

} // namespace bfs
