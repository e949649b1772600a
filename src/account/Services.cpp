/*
 * Sends the sign-in and registration requests and turns their replies into this component's state
 * and completion events. A public call stores its arguments in members and starts a routine, which
 * builds a form, awaits Post, lets HandleReply sort the reply into accepted, refused or failed,
 * and then raises its event in all three cases. Successful sign-ins share ApplySignedIn, which
 * takes over the session, the player's data, the settings and the friends. As arguments and
 * results live in members, a later call overwrites those of an earlier one.
 */
#include "account/Services.h"

#include "account/DB.h"
#include "account/ReplyFailure.h"
#include "account/ReplyReader.h"
#include "platform/Configuration.h"
#include "platform/DeviceInfo.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Platform.h"

namespace bf {

// Not owning. The first component created takes the place and a second one leaves it alone, so the
// places that clear it on destruction compare with `this` first.
Services* Services::instance_ = nullptr;

namespace {

std::string Trimmed(const std::string& text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string WithoutTrailingSlash(std::string address) {
    // The paths appended later begin with a slash, so those at the end of a configured address
    // would double it; the loop removes several as well.
    while (!address.empty() && address.back() == '/') {
        address.pop_back();
    }
    return address;
}

} // namespace

Services::~Services() {
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

Services* Services::Instance() {
    return instance_;
}

void Services::ResetInstance() {
    instance_ = nullptr;
}

void Services::OnCreated() {
    // Null is tolerated from here on, because Post checks for it and answers in place of the
    // request.
    db = Object().GetComponent<DB>();
    if (db == nullptr) {
        Write("Services: no DB beside Services on " + Object().Name() + "; every request will fail");
    }
    if (instance_ == nullptr) {
        instance_ = this;
    } else if (instance_ != this) {
        Write("Services: a second Services on " + Object().Name() + " is not the client's instance");
    }
}

void Services::OnHidden() {
    // The routines have been ended with the section: no registration is under way any more.
    RegisteringDevice = false;
}

void Services::OnDestroyed() {
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

std::string Services::PlatformWord() const {
    return GetPlatform().device.isAndroid ? "android" : "ios";
}

std::string Services::AccountAddress(std::string_view path) const {
    return WithoutTrailingSlash(GetPlatform().configuration.GetString(Configuration::AccountServiceUrl)) +
           std::string(path);
}

std::string Services::RegistrationAddress() const {
    return WithoutTrailingSlash(GetPlatform().configuration.GetString(Configuration::DeviceRegistrationUrl)) +
           "/game_register/register_device.php";
}

void Services::Write(std::string_view line) {
    GetLog().Write(line);
}

void Services::Raise(CompletionEvent& event, ServicesEventArgs& args) {
    if (event.HasSubscribers()) {
        event.Raise(*this, args);
    }
}

// Both arguments are taken by value so that the coroutine keeps them while it is suspended.
// Without a DB the routine still waits a frame and returns a response holding no JSON object,
// which HandleReply turns into an ordinary failure, so the caller's event is raised all the same.
Routine<WebResponse> Services::Post(std::string url, WebForm form) {
    if (db == nullptr) {
        co_await NextFrame{};
        co_return WebResponse{"", "no request runner beside Services", ""};
    }
    co_return co_await db->POST(std::move(url), std::move(form));
}

// The transport's own error is not looked at here: a failed exchange shows by its text not being a
// JSON object. Handlers signal trouble by throwing, and whatever they stored before the throw
// stays stored.
void Services::HandleReply(ServicesEventArgs& args, const WebResponse& response, const ReplyLog& log,
                           const Handler& accepted, int nestingLimit, const Handler& beforeHasError) {
    auto fail = [&](const std::string& description) {
        // Needed because handlers set success to true before they have read all their keys; one
        // missing later must undo it.
        args.success = false;
        args.error = description;
        if (log.failures) {
            Write(description);
        }
    };
    try {
        if (log.replyPrefix) {
            Write(std::string(*log.replyPrefix) + response.MaskedText);
        }
        const auto reply = ReplyReader::Parse(response.Text, nestingLimit);
        // Runs for a refusal as well as for an accepted reply, so it may only read keys that both
        // carry.
        if (beforeHasError) {
            beforeHasError(reply);
        }
        // A reply without "hasError" throws here and so counts as a failure, not as a refusal.
        if (reply.Bool("hasError")) {
            args.success = false;
            args.refused = true;
            args.error = reply.Text("error");
            return;
        }
        accepted(reply);
    } catch (const ReplyFailure& failure) {
        fail(failure.what());
    } catch (const std::exception&) {
        // Never the exception's own text: a parser's message may quote the reply.
        fail("The reply could not be handled.");
    }
}

void Services::ApplySession(ServicesEventArgs& args, const ReplyReader& reply) {
    // Throws before either field changes when the session is missing or not a string. The event's
    // arguments then carry the session as received, while the member kept for later is trimmed.
    const auto session = reply.RequiredText("session");
    args.resultStr = session;
    sessionString = Trimmed(session);
}

void Services::ApplySignedIn(ServicesEventArgs& args, const ReplyReader& reply) {
    // Set first and taken back by HandleReply if any reading below throws. The keys are applied
    // one by one, so the order decides what is already stored by then.
    args.success = true;
    ApplySession(args, reply);
    myPoints = reply.Int("points");
    myAvatar = reply.Int("avatar");
    myUsername = reply.Text("username");
    ApplySettings(reply);
    ApplyFriends(reply);
}

void Services::ApplySettings(const ReplyReader& reply) {
    // A setting of another JSON type is stored as 0; a missing one throws and leaves those after
    // it as they were.
    ServerSettings.MaxSecondsPerShoot = reply.Int("max_seconds_per_shoot");
    ServerSettings.MaxSecondsForPlacement = reply.Int("max_seconds_for_placement");
    ServerSettings.SecondsBeforeShootingTimerAppears = reply.Int("seconds_before_shooting_timer_appears");
    ServerSettings.SecondsBeforePlacementTimerAppears = reply.Int("seconds_before_placement_timer_appears");
}

std::vector<Services::UserItem>& Services::ReplaceList(std::vector<UserItem>& list) {
    // The vector object stays the same, so the reference returned is to the member itself, but
    // references to its former elements are no longer valid.
    list = std::vector<UserItem>();
    return list;
}

void Services::ApplyFriends(const ReplyReader& reply) {
    // Emptied before "friends" is read, so a reply without that key leaves no friends rather than
    // the previous ones.
    auto& list = ReplaceList(resultFriendsList);
    for (const auto& element : reply.Elements("friends")) {
        UserItem item;
        item.username = element.Text("username");
        item.id = element.Text("id");
        // In a friend's entry the avatar is a string such as "3", unlike the player's own avatar,
        // which ApplySignedIn reads as a number. Any other form fails the whole reply.
        item.avatar = element.DecimalText("avatar");
        item.points = element.Int("points");
        list.push_back(std::move(item));
    }
}

// ---- Sign-in family ----

void Services::login(std::string email_, std::string password) {
    email = std::move(email_);
    pass = std::move(password);
    // Started last because the routine has no parameters and builds its form from the members set
    // above.
    StartRoutine(loginImpl());
}

void Services::loginViaToken(std::string token) {
    loginToken = std::move(token);
    StartRoutine(loginViaTokenImpl());
}

void Services::facebookLogin(std::string token, std::optional<std::string> claimedUsername) {
    facebookToken = std::move(token);
    // Shares its member with registerUser. It is assigned even when absent, so a name left by an
    // earlier attempt is not sent with this one.
    registerUsername = std::move(claimedUsername);
    StartRoutine(facebooknImpl());
}

void Services::googleLogin(std::string token, std::optional<std::string> claimedUsername) {
    googleToken = std::move(token);
    registerUsername = std::move(claimedUsername);
    StartRoutine(googleImpl());
}

void Services::appleLogin(std::string token, std::optional<std::string> claimedUsername) {
    appleToken = std::move(token);
    registerUsername = std::move(claimedUsername);
    StartRoutine(appleImpl());
}

void Services::registerUser(std::string username, std::string email_, std::string password) {
    registerUsername = std::move(username);
    registerEmail = std::move(email_);
    registerPassword = std::move(password);
    StartRoutine(registerUserImpl());
}

Routine<> Services::loginImpl() {
    WebForm form;
    form.AddField("email", email);
    form.AddSecretField("password", pass);
    ServicesEventArgs args;
    const auto response = co_await Post(AccountAddress("/login.php"), std::move(form));
    // The handler may capture `args` by reference because HandleReply runs it before returning,
    // and `args` lives in the coroutine's frame across the wait.
    HandleReply(args, response, ReplyLog{"loginImpl => ", true},
                [&](const ReplyReader& reply) { ApplySignedIn(args, reply); });
    Raise(onLogin, args);
}

Routine<> Services::loginViaTokenImpl() {
    WebForm form;
    form.AddSecretField("token", loginToken);
    ServicesEventArgs args;
    const auto response = co_await Post(AccountAddress("/login_via_token.php"), std::move(form));
    HandleReply(args, response, ReplyLog{"loginViaTokenImpl=>", true}, [&](const ReplyReader& reply) {
        ApplySignedIn(args, reply);
        // A token sign-in starts without an address, so it is taken from the reply; loginImpl
        // keeps the one the player entered.
        email = reply.Text("email");
    });
    Raise(onLogin, args);
}

Routine<> Services::facebooknImpl() {
    // Not a coroutine itself: it hands on the routine made by ProviderSignIn.
    return ProviderSignIn(Provider::Facebook);
}

Routine<> Services::googleImpl() {
    return ProviderSignIn(Provider::Google);
}

Routine<> Services::appleImpl() {
    return ProviderSignIn(Provider::Apple);
}

Routine<> Services::ProviderSignIn(Provider provider) {
    struct Route {
        std::optional<std::string>* token;
        const char* path;
        bool* taken;
        bool* needed;
        CompletionEvent* event;
    };
    // Points at the members of the chosen provider, so the code below is the same for all of them.
    // The last branch takes whatever is neither Facebook nor Google.
    const Route route = provider == Provider::Facebook
                            ? Route{&facebookToken, "/login_facebook.php", &facebookLoginUsernameTaken,
                                    &facebookLoginUsernameNeeded, &onFacebookLogin}
                        : provider == Provider::Google
                            ? Route{&googleToken, "/login_google.php", &googleLoginUsernameTaken,
                                    &googleLoginUsernameNeeded, &onGoogleLogin}
                            : Route{&appleToken, "/login_apple.php", &appleLoginUsernameTaken,
                                    &appleLoginUsernameNeeded, &onAppleLogin};
    WebForm form;
    form.AddSecretField("token", *route.token);
    if (registerUsername && !registerUsername->empty()) {
        form.AddField("username", registerUsername);
    }
    if (provider == Provider::Google) {
        form.AddField("os", PlatformWord());
    }
    ServicesEventArgs args;
    const auto response = co_await Post(AccountAddress(route.path), std::move(form));
    // No prefix is given, so the reply itself is not logged, only the description of a failure.
    HandleReply(args, response, ReplyLog{std::nullopt, true}, [&](const ReplyReader& reply) {
        *route.taken = reply.Bool("usernameTaken");
        *route.needed = reply.Bool("usernameNeeded");
        // Stays true when the username is taken or needed, although no session was given. A
        // subscriber therefore has to check the provider's two flags before treating the player as
        // signed in.
        args.success = true;
        claimRefusal.reset();
        if (*route.taken || *route.needed) {
            // Asked first because Text throws for a missing key, which would turn this answer into
            // a failure.
            if (reply.Has("error")) {
                claimRefusal = reply.Text("error");
            }
            return;
        }
        ApplySignedIn(args, reply);
        email = reply.Text("email");
    });
    Raise(*route.event, args);
}

Routine<> Services::registerUserImpl() {
    WebForm form;
    form.AddField("email", registerEmail);
    form.AddSecretField("password", registerPassword);
    form.AddField("username", registerUsername);
    // Cleared before the request so that a refusal or failure does not leave the result of an
    // earlier registration.
    registerUserResultIsActivated = false;
    ServicesEventArgs args;
    const auto response = co_await Post(AccountAddress("/register.php"), std::move(form));
    HandleReply(args, response, ReplyLog{"registerUserImpl=>", true}, [&](const ReplyReader& reply) {
        Write("registerUserImpl1");
        args.success = true;
        Write("registerUserImpl2");
        // Stored as received, not trimmed; a value that is not a string is stored as absent.
        sessionString = reply.Text("session");
        // The name and, below, the address come from what was registered, not from the reply.
        myUsername = registerUsername;
        Write("registerUserImpl3");
        email = registerEmail;
        Write("registerUserImpl4");
        // Read last: if the key is missing, the event reports a failure although the session, name
        // and address are already stored.
        registerUserResultIsActivated = reply.Bool("activated");
    });
    Raise(onRegisterUserCompleted, args);
}

} // namespace bf
