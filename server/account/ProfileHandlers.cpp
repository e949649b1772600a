/*
 * Turns the form fields of a signed-in user into store calls and builds the JSON answers. Each
 * handler starts with SessionKeeper::Authenticate, and the account it yields is the one acted for,
 * so the acting account comes from the session and not from a field alone. A store that cannot
 * answer becomes a refusal through ThrowIfUnavailable, other refusals are thrown as Refusal, and a
 * success starts from Accepted(). The password change also counts wrong guesses in its own
 * back-off.
 */
#include "server/account/ProfileHandlers.h"

#include "server/account/AccountRules.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"

#include <charconv>

namespace bfs {

using nlohmann::json;

namespace {

// Counted in bytes, not characters: a search made of four-byte UTF-8 characters can hold 16 of
// them.
constexpr std::size_t MaxSearchBytes = 64;

} // namespace

// The back-off shares its rules and its ledger with sign-in, but the kind "password change" keeps
// its keys apart, so wrong guesses here do not delay a sign-in, nor the other way round.
ProfileHandlers::ProfileHandlers(Store& store, const AccountSettings& settings, PasswordHasher& hasher,
                                 SessionKeeper& sessions)
    : store_(store), settings_(settings), hasher_(hasher), sessions_(sessions),
      passwordBackoff_(settings.accountBackoff, settings.attempts, "password change") {}

json ProfileHandlers::OtherUser(const Account& account) {
    return json{{"username", account.username}, {"email", account.username}};
}

// The steps run from cheap to costly, and nothing is stored until the old password has matched and
// the new one has passed the rules.
json ProfileHandlers::ChangePassword(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "email", caller.now);
    const auto oldPassword =
        fields.Required("oldPassword", AccountRules::MaxPasswordBytes, "current password");
    const auto newPassword = fields.Required("newPassword", AccountRules::MaxPasswordBytes, "new password");
    // An empty hash marks an account without a password; it is turned away before the back-off, so
    // the attempt is not counted as a failure.
    if (user.account.passwordHash.empty()) {
        throw Refusal("This account signs in through a provider and has no password to change.");
    }
    const auto key = "account:" + std::to_string(user.account.id);
    // Asked before Verify, so an attempt that comes too soon costs no hashing and does not add to
    // the count.
    if (const auto wait = passwordBackoff_.WaitFor(key, caller.steadyNow)) {
        throw Refusal(SignInBackoff::WaitText(*wait));
    }
    if (!hasher_.Verify(user.account.passwordHash, oldPassword)) {
        passwordBackoff_.Failed(key, caller.steadyNow);
        throw Refusal("The current password is wrong.");
    }
    // Cleared as soon as the old password matches: a new password that breaks the rules below is
    // refused without leaving the earlier failures in place.
    passwordBackoff_.Succeeded(key);
    AccountRules::CheckPassword(newPassword, "new password");
    const auto stored = store_.SetPasswordHash(user.account.id, hasher_.Hash(newPassword));
    ThrowIfUnavailable(stored.Error());
    // Whoever else held a session of this account is signed out; this device stays signed in.
    const auto retired = store_.RetireOtherSessions(user.account.id, user.digest);
    ThrowIfUnavailable(retired.Error());
    return Accepted();
}

json ProfileHandlers::DeleteAccount(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "email", caller.now);
    const auto deleted = store_.DeleteAccount(user.account.id);
    ThrowIfUnavailable(deleted.Error());
    return Accepted();
}

json ProfileHandlers::UpdatePreferences(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "email", caller.now);
    // The value is dropped; the call is made for its checks, which refuse a name that is too long
    // or badly encoded.
    fields.Optional("username", AccountRules::MaxEmailBytes, "username");
    const auto text = fields.Required("avatar", 16, "avatar");
    int avatar = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), avatar);
    // The whole text must be one number from 0 to maxAvatar, both included. "7x" parses as 7 but
    // stops before the end, "+7" does not parse, "-1" parses and fails the range, and a number too
    // large for an int sets the error.
    if (error != std::errc() || end != text.data() + text.size() || avatar < 0 ||
        avatar > settings_.maxAvatar) {
        throw Refusal("That avatar does not exist.");
    }
    const auto stored = store_.SetAvatar(user.account.id, avatar);
    ThrowIfUnavailable(stored.Error());
    return Accepted();
}

json ProfileHandlers::FindUser(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "username", caller.now);
    const auto text = fields.Required("find", MaxSearchBytes, "search text");
    // Asks for one row more than is shown, because the searching user may be among the matches:
    // with a limit of 20, 21 rows still leave 20 others.
    const auto found = store_.SearchUsers(text, settings_.searchLimit + 1, BotAccounts::Exclude);
    ThrowIfUnavailable(found.Error());
    auto list = json::array();
    for (const auto& account : *found) {
        // When the user's own row is not among the matches, the size test drops the extra one, so
        // the list never exceeds searchLimit.
        if (account.id != user.account.id && static_cast<int>(list.size()) < settings_.searchLimit) {
            list.push_back(OtherUser(account));
        }
    }
    auto reply = Accepted();
    reply["list"] = std::move(list);
    return reply;
}

// Shared by adding and removing, so both accept the same names and refuse with the same texts.
Account ProfileHandlers::FriendNamed(const RequestFields& fields, const Account& self) {
    const auto name = fields.Required("friend_email", AccountRules::MaxEmailBytes, "friend's email address");
    auto found = store_.FindAccountByEmailOrUsername(name);
    ThrowIfUnavailable(found.Error());
    // A bot is answered like a name that does not exist, in keeping with the search and the
    // leaderboard, which exclude bots.
    if (!found || found->bot) {
        throw Refusal("No player has that email address or username.");
    }
    if (found->id == self.id) {
        throw Refusal("You cannot be your own friend.");
    }
    return std::move(*found);
}

json ProfileHandlers::FriendAdd(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "username", caller.now);
    const auto friendAccount = FriendNamed(fields, user.account);
    const auto added = store_.AddFriend(user.account.id, friendAccount.id);
    ThrowIfUnavailable(added.Error());
    // Reached when the store answered but added nothing, although the lookup above had found the
    // account.
    if (!added) {
        throw Refusal("No player has that email address or username.");
    }
    return Accepted();
}

json ProfileHandlers::FriendRemove(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "username", caller.now);
    const auto friendAccount = FriendNamed(fields, user.account);
    const auto removed = store_.RemoveFriend(user.account.id, friendAccount.id);
    ThrowIfUnavailable(removed.Error());
    if (!removed) {
        throw Refusal("That player is not on your friends list.");
    }
    return Accepted();
}

json ProfileHandlers::FriendsList(const RequestFields& fields, const Caller& caller) {
    const auto user = sessions_.Authenticate(fields, "username", caller.now);
    const auto friends = store_.Friends(user.account.id);
    ThrowIfUnavailable(friends.Error());
    auto list = json::array();
    for (const auto& account : *friends) {
        auto entry = OtherUser(account);
        entry["avatar"] = account.avatar;
        entry["points"] = account.points;
        // The callback may be unset, and is tested first because calling an empty one would throw;
        // every friend then shows as offline.
        entry["online"] = settings_.isOnline && settings_.isOnline(account.id);
        list.push_back(std::move(entry));
    }
    auto reply = Accepted();
    reply["friends"] = std::move(list);
    return reply;
}

json ProfileHandlers::Leaderboard(const RequestFields& fields, const Caller& caller) {
    // The returned account is not needed, since the board is the same for every caller; the call
    // stays because it refuses requests without a live session.
    sessions_.Authenticate(fields, "email", caller.now);
    const auto top = store_.Leaderboard(settings_.leaderboardSize, BotAccounts::Exclude);
    ThrowIfUnavailable(top.Error());
    auto list = json::array();
    for (const auto& account : *top) {
        list.push_back(
            {{"username", account.username}, {"avatar", account.avatar}, {"points", account.points}});
    }
    auto reply = Accepted();
    reply["list"] = std::move(list);
    return reply;
}

} // namespace bfs
