#pragma once

#include "server/account/AccountSettings.h"
#include "server/account/IdentityProviders.h"
#include "server/account/PasswordHasher.h"
#include "server/account/SessionKeeper.h"
#include "server/account/SignInBackoff.h"
#include "server/store/Store.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <semaphore>
#include <string>
#include <string_view>

namespace bfs {

class RequestFields;

// Who sent a request, and when.
struct Caller {
    // The client's address, for the per-address back-off.
    std::string address;
    StoreTime now{};
    SignInBackoff::Clock::time_point steadyNow{};
    // The host the request was sent to, as the client named it (HTTP Host: "name:port"); empty when
    // it named none.
    std::string host;
};

// The sign-in family: registration, password and token sign-in, and the provider sign-ins with
// their user-name claim. Each returns the reply's JSON object and throws Refusal for a refusal.
class SignInHandlers {
public:
    SignInHandlers(Store& store, const AccountSettings& settings, PasswordHasher& hasher,
                   SessionKeeper& sessions, const IdentityProviders& providers);

    // "/register.php": "email", "password", "username".
    nlohmann::json Register(const RequestFields& fields, const Caller& caller);
    // "/login.php": "email" (an e-mail address or a user name), "password".
    nlohmann::json Login(const RequestFields& fields, const Caller& caller);
    // "/login_via_token.php": "token", a live session string, which is retired.
    nlohmann::json LoginViaToken(const RequestFields& fields, const Caller& caller);
    // "/login_facebook.php", "/login_google.php", "/login_apple.php": "token", optional "username".
    nlohmann::json ProviderLogin(std::string_view provider, const RequestFields& fields,
                                 const Caller& caller);

    // The reply of a successful sign-in: the session, the account's values, the timers and friends.
    nlohmann::json SignInReply(const Account& account, const std::string& session);

private:
    // The e-mail text of replies: the address, or the user name for an account without one (every
    // request that takes the e-mail address takes the user name too).
    static std::string ReplyEmail(const Account& account);
    // The provider reply that asks for a user name (needed) or another one (taken).
    static nlohmann::json ClaimReply(bool taken, const std::string& why = {});
    // Waits as long as the account's failures from every address call for (bounded), if a slot
    // for a slowed answer is free.
    void SlowDownFor(AccountId account, const Caller& caller);

    Store& store_;
    const AccountSettings& settings_;
    PasswordHasher& hasher_;
    SessionKeeper& sessions_;
    const IdentityProviders& providers_;
    SignInBackoff pairBackoff_;    // per account and address: the lock
    SignInBackoff accountBackoff_; // per account from anywhere: only slows the answer
    SignInBackoff addressBackoff_;
    std::counting_semaphore<> slowSlots_;
};

// A reply with "hasError" false and an empty "error", to which the request adds its keys.
nlohmann::json Accepted();

} // namespace bfs
