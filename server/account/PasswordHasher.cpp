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
    hasher_.freed_.wait(lock, [this] { return hasher_.running_ < hasher_.concurrency_; });
    ++hasher_.running_;
}

PasswordHasher::Slot::~Slot() {
    {
        std::lock_guard lock(hasher_.mutex_);
        --hasher_.running_;
    }
    hasher_.freed_.notify_one();
}

PasswordHasher::PasswordHasher(Cost cost, int concurrentHashes)
    : cost_(cost), concurrency_(concurrentHashes < 1 ? 1 : concurrentHashes) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    dummyHash_ = Hash("not a password of any account");
}

std::string PasswordHasher::Hash(std::string_view password) {
    char encoded[crypto_pwhash_STRBYTES];
    int result = 0;
    {
        Slot slot(*this);
        result = crypto_pwhash_str(encoded, password.data(), password.size(), cost_.opsLimit, cost_.memLimit);
    }
    if (result != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return encoded;
}

bool PasswordHasher::Verify(const std::string& encoded, std::string_view password) {
    if (encoded.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    Slot slot(*this);
    return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::VerifyNothing(std::string_view password) {
    Verify(dummyHash_, password);
}

bool PasswordHasher::NeedsRehash(const std::string& encoded) const {
    return crypto_pwhash_str_needs_rehash(encoded.c_str(), cost_.opsLimit, cost_.memLimit) != 0;
}

} // namespace bfs
