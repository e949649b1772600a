#pragma once

#include "account/ReplyReader.h"
#include "account/ServicesEventArgs.h"
#include "account/WebForm.h"
#include "account/WebResponse.h"
#include "platform/Component.h"
#include "platform/Event.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

class DB;

// The client's only access to the account service and the device-registration service. It keeps
// what the client knows of the signed-in user and the match timer settings, runs every request as a
// routine over the request runner DB on the same object, and reports the end of every request
// through exactly one event (the leaderboard's empty reply excepted). The scene places one on an
// object that stays active for the whole run and hands it to every component that uses it.
class Services : public Component {
public:
    // One user in a list; fields the list does not fill stay absent or 0.
    struct UserItem {
        std::optional<std::string> id;
        std::optional<std::string> username;
        int avatar = 0;
        int points = 0;
        std::optional<std::string> email;
    };

    // The timer settings of a match, in whole seconds, as the service sends them at sign-in.
    struct Settings {
        int MaxSecondsPerShoot = 0;
        int MaxSecondsForPlacement = 0;
        int SecondsBeforeShootingTimerAppears = 0;
        int SecondsBeforePlacementTimerAppears = 0;
    };

    // A completion event: called with this component and the request's event data.
    using CompletionEvent = Event<Services&, const ServicesEventArgs&>;

    ~Services() override;

    // The one Services of the client once it has been created; null before and after. Components
    // do not look it up: the scene hands them theirs.
    static Services* Instance();

    // Forgets the instance (for tests that build several scenes in one process).
    static void ResetInstance();

    // The request runner beside this component, looked up when it is created.
    DB* db = nullptr;
    // The user's e-mail address as the client knows it (see login, the token and provider sign-ins
    // and registerUser).
    std::optional<std::string> email;
    // The provider's identity token of the last call of each provider sign-in.
    std::optional<std::string> facebookToken;
    std::optional<std::string> googleToken;
    std::optional<std::string> appleToken;
    // The "usernameTaken" and "usernameNeeded" flags of each provider's last accepted reply.
    bool facebookLoginUsernameTaken = false;
    bool facebookLoginUsernameNeeded = false;
    bool googleLoginUsernameTaken = false;
    bool googleLoginUsernameNeeded = false;
    bool appleLoginUsernameTaken = false;
    bool appleLoginUsernameNeeded = false;
    // The service's text of the last provider reply that did not sign in (why a claimed name cannot
    // be had), when it gave one.
    std::optional<std::string> claimRefusal;
    // The password of the last login.
    std::optional<std::string> pass;
    // Completion events; onForgotPasswordCompleted is never raised.
    CompletionEvent onLogin;
    CompletionEvent onFacebookLogin;
    CompletionEvent onGoogleLogin;
    CompletionEvent onAppleLogin;
    CompletionEvent onRegisterUserCompleted;
    CompletionEvent onForgotPasswordCompleted;
    CompletionEvent onRequestPasswordResetCompleted;
    CompletionEvent onSearchCompleted;
    CompletionEvent onAddFriendCompleted;
    CompletionEvent onRemoveFriendCompleted;
    CompletionEvent onGetFriendsListCompleted;
    CompletionEvent onGetLeaderboardListCompleted;
    CompletionEvent onSetAvatarCompleted;
    CompletionEvent onChangePasswordComplete;
    // The session string of the last successful sign-in or registration.
    std::optional<std::string> sessionString;
    // The user's points and avatar index.
    int myPoints = 0;
    int myAvatar = 0;
    // The user's name.
    std::optional<std::string> myUsername;
    // The token of the last loginViaToken.
    std::optional<std::string> loginToken;
    // The arguments of the last registerUser; registerUsername also holds a provider's claimed name.
    std::optional<std::string> registerUsername;
    std::optional<std::string> registerEmail;
    std::optional<std::string> registerPassword;
    // The "activated" flag of the last successful registration.
    bool registerUserResultIsActivated = false;
    // Inputs of the search and password-reset requests.
    std::optional<std::string> _searchStr;
    std::optional<std::string> requestPasswordResetEmail;
    // Results of the user search, the friends list and the leaderboard.
    std::vector<UserItem> searchResults;
    std::vector<UserItem> resultFriendsList;
    std::vector<UserItem> leaderBoardItemsList;
    // Inputs of the friend and password-change requests.
    std::optional<std::string> _addFriendEmailStr;
    std::optional<std::string> _removeFriendEmailStr;
    std::optional<std::string> changePasswordCurrentPassword;
    std::optional<std::string> changePasswordNewPassword;
    // Whether a device registration is under way (set from its start until just before its event).
    bool RegisteringDevice = false;
    // Completion of the device registration.
    CompletionEvent onRegisterDeviceCompleted;
    // Whether the service demands a newer client, and where it is found (percent-encoded).
    bool updateRequired = false;
    std::optional<std::string> updateUrl = std::string();
    // The match timer settings, overwritten by each successful sign-in.
    Settings ServerSettings;

    // Password sign-in ("/login.php"); reports through onLogin.
    void login(std::string email, std::string password);
    // Sign-in with a remembered token ("/login_via_token.php"); reports through onLogin.
    void loginViaToken(std::string token);
    // Provider sign-ins; "username" is sent only when a non-empty name is claimed.
    void facebookLogin(std::string token, std::optional<std::string> claimedUsername);
    void googleLogin(std::string token, std::optional<std::string> claimedUsername);
    void appleLogin(std::string token, std::optional<std::string> claimedUsername);
    // Account creation ("/register.php"); reports through onRegisterUserCompleted.
    void registerUser(std::string username, std::string email, std::string password);

    // Registers the device unless a registration is under way; reports through onRegisterDeviceCompleted.
    void RegisterDevice();

    // Asks the service to mail a password reset; reports through onRequestPasswordResetCompleted.
    void requestPasswordReset(std::string email);
    // Changes the password; reports through onChangePasswordComplete.
    void changePassword(std::string currentPassword, std::string newPassword);
    // Deletes the account; reports through onRequestPasswordResetCompleted, like the password reset.
    void requestDeleteAccount();
    // Sets myAvatar at once, then tells the service; reports through onSetAvatarCompleted.
    void setAvatar(int avatar);
    // Searches users; fills searchResults and reports through onSearchCompleted.
    void searchFriend(std::string search);
    // Adds or removes a friend by e-mail address.
    void addFriend(std::string email);
    void removeFriend(std::string email);
    // Fetches the friends list into resultFriendsList.
    void getFriendsList();
    // Fetches the leaderboard into leaderBoardItemsList; an empty reply raises no event.
    void getLeaderboard();

    // The key under which the device identifier is remembered in the settings store; the same key
    // as the remembered settings of the screens.
    static constexpr std::string_view DeviceIdSetting = "device_id";

    // The platform word sent to the service: "android" on Android, "ios" everywhere else.
    std::string PlatformWord() const;

    // The 38 fields of the device registration, in order, from the device values of this moment.
    WebForm DeviceRegistrationForm() const;

protected:
    void OnCreated() override;
    void OnHidden() override;
    void OnDestroyed() override;

    // The request routines, one per operation.
    Routine<> loginImpl();
    Routine<> loginViaTokenImpl();
    Routine<> facebooknImpl();
    Routine<> googleImpl();
    Routine<> appleImpl();
    Routine<> registerUserImpl();
    Routine<> RegisterDeviceImpl();
    Routine<> requestPasswordResetImpl();
    Routine<> changePasswordImpl();
    Routine<> requestDeleteAccountImpl();
    Routine<> setAvatarImpl();
    Routine<> searchFriendImpl();
    Routine<> addFriendImpl();
    Routine<> removeFriendImpl();
    Routine<> getFriendsListImpl();
    Routine<> getLeaderboardImpl();

private:
    // How a request logs its reply and the failures of its handling.
    struct ReplyLog {
        std::optional<std::string_view> replyPrefix;
        bool failures = false;
    };

    // Which provider a provider sign-in talks to.
    enum class Provider { Facebook, Google, Apple };

    using Handler = std::function<void(const ReplyReader&)>;

    Routine<WebResponse> Post(std::string url, WebForm form);
    Routine<> ProviderSignIn(Provider provider);
    // Runs one request of the profile, password, friends and leaderboard family.
    Routine<> Request(std::string url, WebForm form, ReplyLog log, CompletionEvent* event, Handler accepted,
                      bool silentWhenEmpty = false);
    // A form that identifies the user by e-mail address (under `emailField`) and session string.
    WebForm UserForm(std::string_view emailField) const;

    // The guarded handling common to every request: log, parse, "hasError", then `accepted`.
    void HandleReply(ServicesEventArgs& args, const WebResponse& response, const ReplyLog& log,
                     const Handler& accepted, int nestingLimit = ReplyReader::DefaultNestingLimit,
                     const Handler& beforeHasError = nullptr);
    void ApplySession(ServicesEventArgs& args, const ReplyReader& reply);
    // What every accepted sign-in reply carries: success, the session, the user's name, points and
    // avatar, the match timers and the friends.
    void ApplySignedIn(ServicesEventArgs& args, const ReplyReader& reply);
    void ApplySettings(const ReplyReader& reply);
    void ApplyFriends(const ReplyReader& reply);
    std::vector<UserItem>& ReplaceList(std::vector<UserItem>& list);
    void Raise(CompletionEvent& event, ServicesEventArgs& args);
    void Write(std::string_view line);

    std::string AccountAddress(std::string_view path) const;
    std::string RegistrationAddress() const;

    static Services* instance_;
};

} // namespace bf
