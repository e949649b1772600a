/*
 * Hashes and checks passwords while limiting how many Argon2 runs share the machine's memory. Hash
 * and Verify each hold a Slot around the costly call; slots count the running and waiting callers
 * under one mutex and wake the next waiter when they end. The two calls go through the replaceable
 * Argon2 functions, while the rehash check asks libsodium directly and takes no slot.
 */
#include "server/account/PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>

namespace bfs {

PasswordHasher::Cost PasswordHasher::Cost::Interactive() {
    return Cost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::Cost::Lightest() {
    return Cost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::Slot::Slot(PasswordHasher& hasher) : hasher_(hasher) {
    std::unique_lock lock(hasher_.mutex_);
    ++hasher_.queued_;
    // Waiting releases the mutex, so running hashes can finish and Queued can be read. The
    // condition is tested again after each wake-up, and at once when a slot is free.
    hasher_.freed_.wait(lock, [this] { return hasher_.running_ < hasher_.concurrency_; });
    --hasher_.queued_;
    ++hasher_.running_;
}

PasswordHasher::Slot::~Slot() {
    {
        std::lock_guard lock(hasher_.mutex_);
        --hasher_.running_;
    }
    // One slot came free, so one waiter is enough. The mutex is already released, so the woken
    // thread can take it.
    hasher_.freed_.notify_one();
}

PasswordHasher::Argon2 PasswordHasher::Argon2::Sodium() {
    Argon2 argon2;
    argon2.hash = [](std::string_view password, const Cost& cost) -> std::optional<std::string> {
        char encoded[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(encoded, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0) {
            return std::nullopt;
        }
        return std::string(encoded);
    };
    argon2.verify = [](const std::string& encoded, std::string_view password) {
        return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
    };
    return argon2;
}

PasswordHasher::PasswordHasher(Cost cost, int concurrentHashes, Argon2 argon2)
    : cost_(cost), concurrency_(concurrentHashes < 1 ? 1 : concurrentHashes), argon2_(std::move(argon2)) {
    // Must come before the first hash, which the next statement makes.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    // Made at this hasher's own cost, so that VerifyNothing does the same work as checking a
    // current hash.
    dummyHash_ = Hash("not a password of any account");
}

std::string PasswordHasher::Hash(std::string_view password) {
    // Declared outside the block so that the slot is given back before the result is examined.
    std::optional<std::string> encoded;
    {
        Slot slot(*this);
        encoded = argon2_.hash(password, cost_);
    }
    if (!encoded) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return std::move(*encoded);
}

bool PasswordHasher::Verify(const std::string& encoded, std::string_view password) {
    // An encoded hash must leave room for its terminator within crypto_pwhash_STRBYTES; longer
    // text is refused without waiting for a slot.
    if (encoded.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    Slot slot(*this);
    return argon2_.verify(encoded, password);
}

void PasswordHasher::VerifyNothing(std::string_view password) {
    Verify(dummyHash_, password);
}

int PasswordHasher::Queued() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

bool PasswordHasher::NeedsRehash(const std::string& encoded) const {
    // libsodium answers 1 for another cost and -1 for a malformed hash, so both count as needing a
    // rehash.
    return crypto_pwhash_str_needs_rehash(encoded.c_str(), cost_.opsLimit, cost_.memLimit) != 0;
}

} // namespace bfs
