#pragma once

#include "server/store/Store.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace bfs {

class RequestFields;

// Issues and checks sign-in sessions: 256-bit random strings of which the store keeps only the
// SHA-256, living for the session lifetime after their last use.
class SessionKeeper {
public:
    // A request's signed-in account and the digest of the session it came with.
    struct SignedIn {
        Account account;
        std::string digest;
    };

    SessionKeeper(Store& store, std::chrono::seconds lifetime);

    // A new session string for the account.
    std::string Issue(AccountId account, StoreTime now);

    // The account of the request's "session" field, which must be live, and whose `nameField`
    // (the client's e-mail field, which holds what the user signed in with) names that same account
    // by its e-mail address or user name. Refuses otherwise. Moves the expiry on at most once a day,
    // so that a busy session does not write on every request.
    SignedIn Authenticate(const RequestFields& fields, std::string_view nameField, StoreTime now);

    // Retires a live session and issues a new one for its account; only one of several calls with
    // the same string succeeds. Refuses a string that is not live.
    std::pair<Account, std::string> Rotate(std::string_view token, StoreTime now);

    // The text of every refusal of a session.
    static constexpr std::string_view ExpiredText = "Your session has expired. Please sign in again.";

private:
    // The live session with this digest and its account; refuses when either is gone.
    std::pair<SessionRecord, Account> LiveSession(const std::string& digest, StoreTime now);

    Store& store_;
    std::chrono::seconds lifetime_;
};

// Throws the refusal for a store that could not answer; otherwise does nothing.
void ThrowIfUnavailable(StoreError error);

} // namespace bfs
