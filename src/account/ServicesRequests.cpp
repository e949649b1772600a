// The profile, password, friends and leaderboard requests of Services.
#include "account/ReplyReader.h"
#include "account/Services.h"

namespace bf {

// Kept apart from `email`, so asking for a reset with another address does not change the
// signed-in user's.
void Services::requestPasswordReset(std::string email_) {
    requestPasswordResetEmail = std::move(email_);
    StartRoutine(requestPasswordResetImpl());
}

void Services::changePassword(std::string currentPassword, std::string newPassword) {
    changePasswordCurrentPassword = std::move(currentPassword);
    changePasswordNewPassword = std::move(newPassword);
    StartRoutine(changePasswordImpl());
}

void Services::requestDeleteAccount() {
    StartRoutine(requestDeleteAccountImpl());
}

// The order matters, because setAvatarImpl reads `myAvatar` while it builds the form. Going from 2
// to 5 sends avatar=5; with the two steps swapped, 2 would be sent.
void Services::setAvatar(int avatar) {
    myAvatar = avatar;
    StartRoutine(setAvatarImpl());
}

void Services::searchFriend(std::string search) {
    _searchStr = std::move(search);
    StartRoutine(searchFriendImpl());
}

void Services::addFriend(std::string email_) {
    _addFriendEmailStr = std::move(email_);
    StartRoutine(addFriendImpl());
}

void Services::removeFriend(std::string email_) {
    _removeFriendEmailStr = std::move(email_);
    StartRoutine(removeFriendImpl());
}

void Services::getFriendsList() {
    StartRoutine(getFriendsListImpl());
}

void Services::getLeaderboard() {
    StartRoutine(getLeaderboardImpl());
}

// The value is the e-mail address whatever the field is called: UserForm("username") gives
// username=<e-mail address>, then session. The session is added as a secret so that it stays
// masked in log lines. A request that needs the real user name must build its own form, as
// setAvatarImpl does.
WebForm Services::UserForm(std::string_view emailField) const {
    WebForm form;
    form.AddField(emailField, email);
    form.AddSecretField("session", sessionString);
    return form;
}

// The shared path of the requests here: post, handle the reply, raise the event. As a coroutine it
// outlives the call that starts it, so it takes the address, form and handler by value and owns
// them across the wait. `event` is only a pointer and must stay valid until the end; callers pass
// members of this same object.
Routine<> Services::Request(std::string url, WebForm form, ReplyLog log, CompletionEvent* event,
                            Handler accepted, bool silentWhenEmpty) {
    ServicesEventArgs args;
    const auto response = co_await Post(std::move(url), std::move(form));
    // The body is also empty when the connection failed, so a silent request ends without an event
    // in that case too, and its error reaches nobody. It also skips HandleReply. Callers that wait
    // for such an event must cope with it never coming.
    if (silentWhenEmpty && response.Text.empty()) {
        co_return;
    }
    // Success sets `success` first; then the request's own reading, if any.
    HandleReply(args, response, log, [&](const ReplyReader& reply) {
        args.success = true;
        // Requests without results pass nullptr, which makes an empty std::function; calling that
        // would throw.
        if (accepted) {
            accepted(reply);
        }
    });
    // Raised after the handling, refused or not, so listeners of an accepted request find the
    // result lists already filled.
    Raise(*event, args);
}

// Identifies the user by address alone, with no session field, so it does not depend on being
// signed in.
Routine<> Services::requestPasswordResetImpl() {
    Write("sending email to {" + requestPasswordResetEmail.value_or("") + "}");
    WebForm form;
    form.AddField("email", requestPasswordResetEmail);
    return Request(AccountAddress("/request_reset_password.php"), std::move(form),
                   ReplyLog{"reset response ", true}, &onRequestPasswordResetCompleted, nullptr);
}

Routine<> Services::changePasswordImpl() {
    WebForm form;
    form.AddField("email", email);
    // Both passwords are secret fields, so a reply that echoes one is still masked before it is
    // logged.
    form.AddSecretField("oldPassword", changePasswordCurrentPassword);
    form.AddSecretField("newPassword", changePasswordNewPassword);
    form.AddSecretField("session", sessionString);
    return Request(AccountAddress("/change_password.php"), std::move(form),
                   ReplyLog{"changePasswordImpl=>", true}, &onChangePasswordComplete, nullptr);
}

// Listeners of the shared event cannot tell a deletion from a password reset by its data, since
// ServicesEventArgs has no field that names the request. They must know which one they started.
Routine<> Services::requestDeleteAccountImpl() {
    return Request(AccountAddress("/delete_account.php"), UserForm("email"),
                   ReplyLog{"requestDeleteAccountImpl response ", true}, &onRequestPasswordResetCompleted,
                   nullptr);
}

Routine<> Services::setAvatarImpl() {
    WebForm form;
    // Here "username" carries the user's name, with the address in its own field, so UserForm does
    // not fit.
    form.AddField("username", myUsername);
    form.AddField("email", email);
    form.AddSecretField("session", sessionString);
    form.AddField("avatar", std::to_string(myAvatar));
    return Request(AccountAddress("/update_preferences.php"), std::move(form), ReplyLog{std::nullopt, false},
                   &onSetAvatarCompleted, nullptr);
}

Routine<> Services::searchFriendImpl() {
    auto form = UserForm("username");
    form.AddField("find", _searchStr);
    return Request(AccountAddress("/find_user.php"), std::move(form), ReplyLog{"searchFriendImpl=>", false},
                   &onSearchCompleted, [this](const ReplyReader& reply) {
                       // Rows go straight into the list that ReplaceList returns, not into a local
                       // one swapped in at the end as the match history does.
                       auto& list = ReplaceList(searchResults);
                       for (const auto& element : reply.Elements("list")) {
                           UserItem item;
                           item.username = element.Text("username");
                           item.email = element.Text("email");
                           list.push_back(std::move(item));
                       }
                   });
}

Routine<> Services::addFriendImpl() {
    auto form = UserForm("username");
    form.AddField("friend_email", _addFriendEmailStr);
    return Request(AccountAddress("/friend_add.php"), std::move(form), ReplyLog{"addFriendImpl=>", false},
                   &onAddFriendCompleted, nullptr);
}

Routine<> Services::removeFriendImpl() {
    auto form = UserForm("username");
    form.AddField("friend_email", _removeFriendEmailStr);
    return Request(AccountAddress("/friend_remove.php"), std::move(form),
                   ReplyLog{"removeFriendImpl=>", false}, &onRemoveFriendCompleted, nullptr);
}

Routine<> Services::getFriendsListImpl() {
    return Request(AccountAddress("/friends_list.php"), UserForm("username"),
                   ReplyLog{"getFriendsListImpl=>", false}, &onGetFriendsListCompleted,
                   [this](const ReplyReader& reply) {
                       auto& list = ReplaceList(resultFriendsList);
                       for (const auto& element : reply.Elements("friends")) {
                           UserItem item;
                           item.username = element.Text("username");
                           item.email = element.Text("email");
                           // Portrait, points and presence come from a service that sends them.
                           item.avatar = element.Has("avatar") ? element.Int("avatar") : 0;
                           // Has is asked first so that a missing value becomes 0. An entry with
                           // points 120 and no "online" gives points 120 and online false, because
                           // && then skips the Bool read.
                           item.points = element.Has("points") ? element.Int("points") : 0;
                           item.online = element.Has("online") && element.Bool("online");
                           list.push_back(std::move(item));
                       }
                   });
}

Routine<> Services::getLeaderboardImpl() {
    return Request(
        AccountAddress("/leaderboard.php"), UserForm("email"), ReplyLog{"getLeaderboardImpl=>", false},
        &onGetLeaderboardListCompleted,
        [this](const ReplyReader& reply) {
            auto& list = ReplaceList(leaderBoardItemsList);
            for (const auto& element : reply.Elements("list")) {
                UserItem item;
                item.username = element.Text("username");
                // Read without the Has test that the friends list uses, so this reply is expected
                // to carry both numbers. No address is read, and `email` stays absent.
                item.avatar = element.Int("avatar");
                item.points = element.Int("points");
                list.push_back(std::move(item));
            }
        },
        /*silentWhenEmpty=*/true);
}

} // namespace bf
