/*
 * Ties session strings to accounts: the string goes to the client, while its digest is the key for
 * every store call. Authenticate and Rotate both go through LiveSession, so they agree on what
 * counts as live. Rotate then retires the old session before Issue makes the new one.
 */
#include "server/account/SessionKeeper.h"

#include "common/AccountIdentity.h"
#include "server/account/AccountRules.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"
#include "server/crypto/Tokens.h"

namespace bfs {

// Other error values pass through, so callers can hand over Error() without first testing for
// success and handle the remaining cases themselves.
void ThrowIfUnavailable(StoreError error) {
    if (error == StoreError::Unavailable) {
        throw Refusal("The service is not available right now. Please try again later.");
    }
}

SessionKeeper::SessionKeeper(Store& store, std::chrono::seconds lifetime)
    : store_(store), lifetime_(lifetime) {}

std::string SessionKeeper::Issue(AccountId account, StoreTime now) {
    // A clash of two 256-bit random strings does not happen; a second try covers a broken generator
    // no better, so a clash is just a failure.
    auto token = NewRandomToken();
    const auto created =
        store_.CreateSession(SessionRecord{TokenDigest(token), account, now, now + lifetime_});
    // Whatever the store's reason, the constant makes this throw, so a string that was not stored
    // is never handed out.
    if (!created) {
        ThrowIfUnavailable(StoreError::Unavailable);
    }
    return token;
}

std::pair<SessionRecord, Account> SessionKeeper::LiveSession(const std::string& digest, StoreTime now) {
    auto session = store_.FindLiveSession(digest, now);
    // An outage is told apart first; otherwise a user with a good session would be told that it
    // had expired.
    if (!session) {
        ThrowIfUnavailable(session.Error());
        throw Refusal(std::string(ExpiredText));
    }
    auto account = store_.FindAccount(session->account);
    if (!account) {
        // The account was deleted while the session lived.
        ThrowIfUnavailable(account.Error());
        throw Refusal(std::string(ExpiredText));
    }
    return {std::move(*session), std::move(*account)};
}

SessionKeeper::SignedIn SessionKeeper::Authenticate(const RequestFields& fields, std::string_view nameField,
                                                    StoreTime now) {
    const auto token = fields.Optional("session", AccountRules::MaxTokenBytes, "session");
    if (!token) {
        throw Refusal(std::string(ExpiredText));
    }
    const auto digest = TokenDigest(*token);
    auto [session, account] = LiveSession(digest, now);
    const auto name = fields.Optional(nameField, AccountRules::MaxEmailBytes, "email address");
    // A missing name is refused like a wrong one, so the session string alone is not enough.
    if (!name || !bf::AccountIdentity::Names(*name, account.email, account.username)) {
        throw Refusal("This session belongs to another account. Please sign in again.");
    }
    // True once more than a day has passed since the expiry was last set. With a lifetime of 30
    // days, a session with 29.5 days left is not written, and one with 28.9 days left is moved
    // back to 30.
    if (session.expires - now < lifetime_ - std::chrono::hours(24)) {
        store_.TouchSession(digest, now + lifetime_);
    }
    return SignedIn{std::move(account), digest};
}

std::pair<Account, std::string> SessionKeeper::Rotate(std::string_view token, StoreTime now) {
    const auto digest = TokenDigest(token);
    auto [session, account] = LiveSession(digest, now);
    // Retiring first makes the rotation single-use: of two sign-ins with one string, one wins.
    const auto retired = store_.RetireSession(digest);
    // The session was live a moment ago, so a refusal here means that another call retired it in
    // between.
    if (!retired) {
        ThrowIfUnavailable(retired.Error());
        throw Refusal(std::string(ExpiredText));
    }
    auto fresh = Issue(account.id, now);
    return {std::move(account), std::move(fresh)};
}

} // namespace bfs
