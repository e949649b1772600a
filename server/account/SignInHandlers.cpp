/*
 * Signs users in by registration, password, an earlier session string or an identity provider, and
 * builds the reply the client starts from. Each way ends in a new session from SessionKeeper,
 * through Issue or Rotate. Password sign-in is guarded by three counters in one ledger: the
 * address and the pair of account and address can refuse an attempt, while the account as a whole
 * only delays it. The counters must be asked before the password is checked and told the outcome
 * afterwards.
 */
#include "server/account/SignInHandlers.h"

#include "server/account/AccountRules.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"

#include <algorithm>
#include <thread>

namespace bfs {

using nlohmann::json;

namespace {

constexpr std::size_t MaxProviderTokenBytes = 6000;
// One text for a missing field, an unknown name and a wrong password, so the reply does not tell
// which it was.
const std::string WrongCredentials = "Wrong username, email address or password.";

std::string AccountKey(AccountId id) {
    return "account:" + std::to_string(id);
}

// Names one account as tried from one address, so a lock on it leaves the same account open from
// other addresses.
std::string PairKey(AccountId id, const std::string& address) {
    return AccountKey(id) + " from " + address;
}

} // namespace

// The base of every successful reply; handlers add their own fields to it.
json Accepted() {
    return json{{"hasError", false}, {"error", ""}};
}

// The three back-offs share a ledger and are kept apart by their kinds. A negative slowedAtOnce is
// raised to 0, since a semaphore cannot start below zero; with 0 slots nobody is slowed down.
SignInHandlers::SignInHandlers(Store& store, const AccountSettings& settings, PasswordHasher& hasher,
                               SessionKeeper& sessions, const IdentityProviders& providers)
    : store_(store), settings_(settings), hasher_(hasher), sessions_(sessions), providers_(providers),
      pairBackoff_(settings.accountBackoff, settings.attempts, "sign-in pair"),
      accountBackoff_(settings.accountBackoff, settings.attempts, "sign-in account"),
      addressBackoff_(settings.addressBackoff, settings.attempts, "sign-in address"),
      slowSlots_(std::max(0, settings.slowedAtOnce)) {}

// Delays the answer for an account with many recent failures, but never refuses it. A slot is
// tried for and not waited for, so at most slowedAtOnce requests are held here; further ones go on
// at once.
void SignInHandlers::SlowDownFor(AccountId account, const Caller& caller) {
    const auto wait = accountBackoff_.WaitFor(AccountKey(account), caller.steadyNow);
    if (!wait || !slowSlots_.try_acquire()) {
        return;
    }
    // The back-off's wait may run to minutes, so the pause is cut to accountSlowdownMax.
    const auto pause = std::min<std::chrono::milliseconds>(*wait, settings_.accountSlowdownMax);
    // A slowDown callback, when set, takes the place of the real sleep.
    if (settings_.slowDown) {
        settings_.slowDown(pause);
    } else {
        std::this_thread::sleep_for(pause);
    }
    slowSlots_.release();
}

// An account made through a provider may have no address. The client then gets the user name as
// its "email", which later requests can send back, because Authenticate accepts either one.
std::string SignInHandlers::ReplyEmail(const Account& account) {
    return account.email.empty() ? account.username : account.email;
}

json SignInHandlers::SignInReply(const Account& account, const std::string& session) {
    auto reply = Accepted();
    reply["session"] = session;
    reply["points"] = account.points;
    reply["avatar"] = account.avatar;
    reply["email"] = ReplyEmail(account);
    reply["username"] = account.username;
    reply["max_seconds_per_shoot"] = settings_.timers.maxSecondsPerShoot;
    reply["max_seconds_for_placement"] = settings_.timers.maxSecondsForPlacement;
    reply["seconds_before_shooting_timer_appears"] = settings_.timers.secondsBeforeShootingTimerAppears;
    reply["seconds_before_placement_timer_appears"] = settings_.timers.secondsBeforePlacementTimerAppears;
    auto friends = json::array();
    // Without the friends list the whole sign-in is refused, not answered with an empty list.
    const auto list = store_.Friends(account.id);
    ThrowIfUnavailable(list.Error());
    for (const auto& friendAccount : *list) {
        // The client reads a friend's id and avatar as decimal text.
        friends.push_back({{"username", friendAccount.username},
                           {"id", std::to_string(friendAccount.id)},
                           {"avatar", std::to_string(friendAccount.avatar)},
                           {"points", friendAccount.points}});
    }
    reply["friends"] = std::move(friends);
    return reply;
}

json SignInHandlers::Register(const RequestFields& fields, const Caller& caller) {
    // Every missing field first, so that an empty form gets the "required fields" text.
    const auto email = fields.Optional("email", AccountRules::MaxEmailBytes, "email address");
    const auto password = fields.Optional("password", AccountRules::MaxPasswordBytes, "password");
    // A UTF-8 character takes up to four bytes, so this byte limit leaves room for MaxUsername
    // characters of any kind; CheckUsername applies the actual rules.
    const auto username = fields.Optional("username", AccountRules::MaxUsername * 4, "username");
    if (!email || !password || !username) {
        throw Refusal(std::string(RequestFields::MissingText));
    }
    AccountRules::CheckEmail(*email);
    AccountRules::CheckUsername(*username);
    AccountRules::CheckPassword(*password);
    // Cheap refusals before the costly hash; the store's own uniqueness check settles races.
    const auto byEmail = store_.FindAccountByEmail(*email);
    ThrowIfUnavailable(byEmail.Error());
    if (byEmail) {
        throw Refusal("This email address is already registered.");
    }
    const auto byName = store_.FindAccountByUsername(*username);
    ThrowIfUnavailable(byName.Error());
    if (byName) {
        throw Refusal("This username is already taken.");
    }
    NewAccount account;
    account.email = *email;
    account.username = *username;
    account.passwordHash = hasher_.Hash(*password);
    // No confirmation mail: an account can be used at once.
    account.activated = true;
    const auto created = store_.CreateAccount(account, caller.now);
    // Another registration may have taken the address or name since the lookups above, so the same
    // two refusals can also come from here.
    if (!created) {
        ThrowIfUnavailable(created.Error());
        if (created.Error() == StoreError::EmailTaken) {
            throw Refusal("This email address is already registered.");
        }
        if (created.Error() == StoreError::UsernameTaken) {
            throw Refusal("This username is already taken.");
        }
        throw Refusal("The account could not be created.");
    }
    auto reply = Accepted();
    reply["session"] = sessions_.Issue(created->id, caller.now);
    reply["activated"] = created->activated;
    return reply;
}

json SignInHandlers::Login(const RequestFields& fields, const Caller& caller) {
    const auto name = fields.Optional("email", AccountRules::MaxEmailBytes, "email address");
    const auto password = fields.Optional("password", AccountRules::MaxPasswordBytes, "password");
    // Refused before any counter is touched, so an incomplete form does not count as a failed
    // sign-in.
    if (!name || !password) {
        throw Refusal(WrongCredentials);
    }
    const auto addressKey = "address:" + caller.address;
    // Comes before the account lookup, so an address that must wait costs neither a store query
    // nor a hash.
    if (const auto wait = addressBackoff_.WaitFor(addressKey, caller.steadyNow)) {
        throw Refusal(SignInBackoff::WaitText(*wait));
    }
    const auto account = store_.FindAccountByEmailOrUsername(*name);
    ThrowIfUnavailable(account.Error());
    if (account) {
        // Only the failures from this address lock it; those from everywhere only slow the answer,
        // and the password is still checked, so a stranger's guesses never keep the owner out.
        if (const auto wait = pairBackoff_.WaitFor(PairKey(account->id, caller.address), caller.steadyNow)) {
            throw Refusal(SignInBackoff::WaitText(*wait));
        }
        // Runs after the pair's lock, so a refused attempt does not take up one of the slots.
        SlowDownFor(account->id, caller);
    }
    const bool hasPassword = account && !account->passwordHash.empty();
    bool matches = false;
    if (hasPassword) {
        matches = hasher_.Verify(account->passwordHash, *password);
    } else {
        // A name without an account, or an account without a password, still passes through the
        // hasher; matches stays false, and the attempt ends in the same refusal as a wrong
        // password.
        hasher_.VerifyNothing(*password);
    }
    if (!matches) {
        // The address is charged even when the name is unknown, so trying many names from one
        // place adds up; the other two counters need an account to count against.
        addressBackoff_.Failed(addressKey, caller.steadyNow);
        if (account) {
            pairBackoff_.Failed(PairKey(account->id, caller.address), caller.steadyNow);
            accountBackoff_.Failed(AccountKey(account->id), caller.steadyNow);
        }
        throw Refusal(WrongCredentials);
    }
    // The address's own failures are kept: otherwise a sign-in to one account would wipe out the
    // count of wrong guesses made at others from the same address.
    pairBackoff_.Succeeded(PairKey(account->id, caller.address));
    accountBackoff_.Succeeded(AccountKey(account->id));
    // The plain password is at hand only during a sign-in, so this is where an outdated hash can
    // be replaced.
    if (hasher_.NeedsRehash(account->passwordHash)) {
        store_.SetPasswordHash(account->id, hasher_.Hash(*password));
    }
    return SignInReply(*account, sessions_.Issue(account->id, caller.now));
}

json SignInHandlers::LoginViaToken(const RequestFields& fields, const Caller& caller) {
    const auto token = fields.Optional("token", AccountRules::MaxTokenBytes, "session");
    if (!token) {
        throw Refusal(std::string(SessionKeeper::ExpiredText));
    }
    // The string sent in is used up by this, so the client must keep the new one from the reply
    // for its next sign-in.
    const auto [account, session] = sessions_.Rotate(*token, caller.now);
    return SignInReply(account, session);
}

// Exactly one of the two flags is true: "usernameNeeded" asks for a name, "usernameTaken" for a
// different one. Neither reply carries a session.
json SignInHandlers::ClaimReply(bool taken, const std::string& why) {
    auto reply = Accepted();
    reply["usernameTaken"] = taken;
    reply["usernameNeeded"] = !taken;
    if (!why.empty()) {
        // Only for people reading the reply: the client reads "error" only when "hasError" is true.
        reply["error"] = why;
    }
    return reply;
}

// Looks for an account in a fixed order: one already linked to the identity, then one holding the
// verified address, and only then a new one under the claimed name. A claimed name is therefore
// ignored for a user who already has an account.
json SignInHandlers::ProviderLogin(std::string_view provider, const RequestFields& fields,
                                   const Caller& caller) {
    const auto token = fields.Optional("token", MaxProviderTokenBytes, "sign-in token");
    if (!token) {
        throw Refusal("The sign-in token is missing.");
    }
    const auto claimed = fields.Optional("username", AccountRules::MaxUsername * 4, "username");
    // Only checked for length and encoding; the value is not used.
    fields.Optional("os", 16, "platform");
    const auto identity =
        providers_.Check(provider, *token, std::chrono::system_clock::time_point(caller.now));
    const ProviderIdentity key{identity.provider, identity.subject};

    // Shared by all the paths that end with an account; both flags are false, which tells this
    // reply from a ClaimReply.
    const auto signIn = [&](const Account& account) {
        auto reply = SignInReply(account, sessions_.Issue(account.id, caller.now));
        reply["usernameTaken"] = false;
        reply["usernameNeeded"] = false;
        return reply;
    };
    auto linked = store_.FindAccountByIdentity(key);
    ThrowIfUnavailable(linked.Error());
    if (linked) {
        return signIn(*linked);
    }
    // An address the provider vouches for joins the identity to the account that holds it.
    if (identity.email && identity.emailVerified) {
        const auto owner = store_.FindAccountByEmail(*identity.email);
        ThrowIfUnavailable(owner.Error());
        if (owner) {
            const auto added = store_.AddIdentity(owner->id, key);
            ThrowIfUnavailable(added.Error());
            return signIn(*owner);
        }
    }
    // Nothing has been created yet: the client asks the user for a name and sends the request
    // again with it.
    if (!claimed) {
        return ClaimReply(false);
    }
    try {
        AccountRules::CheckUsername(*claimed);
    } catch (const Refusal& refusal) {
        // The claim screen only has a "taken" message; a name it cannot have is answered that way.
        return ClaimReply(true, refusal.what());
    }
    // No password hash is set, so password sign-in cannot match this account and a password change
    // is refused.
    NewAccount account;
    account.username = *claimed;
    account.activated = true;
    account.identity = key;
    // An unverified address is left out; stored, it would let the account hold an address that may
    // belong to someone else.
    if (identity.email && identity.emailVerified) {
        account.email = *identity.email;
    }
    const auto created = store_.CreateAccount(account, caller.now);
    if (!created) {
        ThrowIfUnavailable(created.Error());
        if (created.Error() == StoreError::UsernameTaken) {
            return ClaimReply(true, "This username is already taken.");
        }
        // Two first sign-ins of one identity can both find no account; the one that loses the race
        // signs in to the account the other created.
        if (created.Error() == StoreError::IdentityTaken) {
            // Another request of the same person created the account a moment ago.
            linked = store_.FindAccountByIdentity(key);
            if (linked) {
                return signIn(*linked);
            }
        }
        throw Refusal("The account could not be created.");
    }
    return signIn(*created);
}

} // namespace bfs
