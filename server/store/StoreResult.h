#pragma once

#include <optional>
#include <string>
#include <utility>

namespace bfs {

// Why a store operation did not do what was asked. Callers switch on it; the text beside it is for the
// server's log only (it never holds a parameter value, so no secret reaches the log through it).
enum class StoreError {
    None,
    NotFound,      // no such account, session, token, device or match (or it has expired)
    EmailTaken,    // another account has this e-mail address (compared case-insensitively)
    UsernameTaken, // another account has this user name (compared case-insensitively)
    IdentityTaken, // this provider identity already belongs to an account
    Conflict,      // another uniqueness rule or a reference to a missing row
    Unavailable,   // the database could not be reached, was busy past its time limit, or failed
};

// The outcome of a store operation: a value, or the error that prevented it. Never thrown.
template <typename T> class StoreResult {
public:
    StoreResult(T value) : value_(std::move(value)) {}
    StoreResult(StoreError error, std::string detail = {}) : error_(error), detail_(std::move(detail)) {}

    bool Ok() const { return error_ == StoreError::None; }
    explicit operator bool() const { return Ok(); }
    StoreError Error() const { return error_; }
    // A description for the log, empty on success.
    const std::string& Detail() const { return detail_; }

    // The value; only valid when Ok().
    T& Value() { return *value_; }
    const T& Value() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }

private:
    std::optional<T> value_;
    StoreError error_ = StoreError::None;
    std::string detail_;
};

// The value of operations that only succeed or fail.
struct Done {};
using StoreStatus = StoreResult<Done>;

// The name of an error, for log lines and test messages.
const char* StoreErrorName(StoreError error);

} // namespace bfs
