#pragma once

#include "server/account/AccountSettings.h"
#include "server/account/PasswordHasher.h"
#include "server/account/SessionKeeper.h"
#include "server/account/SignInBackoff.h"
#include "server/account/SignInHandlers.h"
#include "server/store/Store.h"

#include <nlohmann/json.hpp>

namespace bfs {

class RequestFields;

// The requests of a signed-in user: password change, account deletion, avatar, user search,
// friends and the leaderboard. Each one names its user by the session and by the e-mail address
// (or user name) that the client signed in with, under the field the client sends it in.
class ProfileHandlers {
public:
    ProfileHandlers(Store& store, const AccountSettings& settings, PasswordHasher& hasher,
                    SessionKeeper& sessions);

    // "/change_password.php": "email", "oldPassword", "newPassword", "session". Ends every other
    // session of the account.
    nlohmann::json ChangePassword(const RequestFields& fields, const Caller& caller);
    // "/delete_account.php": "email", "session". Ends every session of the account.
    nlohmann::json DeleteAccount(const RequestFields& fields, const Caller& caller);
    // "/update_preferences.php": "username", "email", "session", "avatar".
    nlohmann::json UpdatePreferences(const RequestFields& fields, const Caller& caller);
    // "/find_user.php": "username", "session", "find".
    nlohmann::json FindUser(const RequestFields& fields, const Caller& caller);
    // "/friend_add.php" and "/friend_remove.php": "username", "session", "friend_email".
    nlohmann::json FriendAdd(const RequestFields& fields, const Caller& caller);
    nlohmann::json FriendRemove(const RequestFields& fields, const Caller& caller);
    // "/friends_list.php": "username", "session".
    nlohmann::json FriendsList(const RequestFields& fields, const Caller& caller);
    // "/leaderboard.php": "email", "session".
    nlohmann::json Leaderboard(const RequestFields& fields, const Caller& caller);

private:
    // Another user as lists show them: the user name under "email" too, since a user's address is
    // not shown to others and every request that takes a friend's address takes the name as well.
    static nlohmann::json OtherUser(const Account& account);
    // The account a "friend_email" field names.
    Account FriendNamed(const RequestFields& fields, const Account& self);

    Store& store_;
    const AccountSettings& settings_;
    PasswordHasher& hasher_;
    SessionKeeper& sessions_;
    SignInBackoff passwordBackoff_;
};

} // namespace bfs
