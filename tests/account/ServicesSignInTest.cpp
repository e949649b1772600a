/*
 * Runs the sign-in and registration calls of Services against a scripted test server and checks
 * what was sent, which event was raised and what state was left behind. A typical test sets the
 * reply, makes the call, steps the engine until the routine is done, and only then reads the
 * recorded request, the event spy and the fields. Replies are applied piece by piece, so several
 * tests pin down what remains when one fails halfway. The log is searched too, because sessions,
 * passwords and tokens must not show up in it.
 */
#include "AccountTestSupport.h"

namespace bf::test {
namespace {

using Names = std::vector<std::string>;

// The awkward values are deliberate input. The session is padded with blanks and a newline to make
// trimming visible, the friends' avatars are strings while the user's own is a number, and the
// points 9.9 tell cutting off (9) from rounding (10).
const std::string SignInReply =
    R"({"hasError":false,"error":"","session":"  sess-1\n","points":1234,"avatar":3,
    "username":"Ann","email":"ann@reply.example","max_seconds_per_shoot":20,"max_seconds_for_placement":60,
    "seconds_before_shooting_timer_appears":10,"seconds_before_placement_timer_appears":30,
    "friends":[{"username":"Bo","id":"7","avatar":"2","points":50},{"username":"Cy","id":"8","avatar":"-1","points":9.9}]})";

class SignIn : public AccountTest {
protected:
    // Initialised after the AccountTest base, so services already exists, and before the test
    // body, so a raise of onLogin during the test is recorded.
    EventSpy onLogin{services.onLogin};
};

TEST_F(SignIn, LoginPostsEmailAndPasswordAndAppliesTheWholeReply) {
    server.ReplyWith(Ok(SignInReply));
    // In a URL-encoded form a bare & would end the field after "pa ss", so the exact match on the
    // server side below shows that the password survives the encoding.
    services.login("typed name", "pa ss&word");
    // Read before the engine has taken a step: login stores both values during the call itself,
    // not when the reply arrives.
    EXPECT_EQ(services.email, "typed name");
    EXPECT_EQ(services.pass, "pa ss&word");
    ASSERT_TRUE(Settle());

    const auto request = server.Requests().front();
    EXPECT_EQ(request.path, "/login.php");
    EXPECT_EQ(request.FieldNames(), (Names{"email", "password"}));
    EXPECT_EQ(request.Field("email"), "typed name");
    EXPECT_EQ(request.Field("password"), "pa ss&word");

    ASSERT_EQ(onLogin.Count(), 1);
    EXPECT_EQ(onLogin.senders.front(), &services);
    const auto& args = onLogin.Last();
    EXPECT_TRUE(args.success);
    EXPECT_FALSE(args.error);
    // The event carries the session exactly as the reply had it; only the copy stored in
    // sessionString is trimmed.
    EXPECT_EQ(args.resultStr, "  sess-1\n");
    EXPECT_EQ(services.sessionString, "sess-1");
    EXPECT_EQ(services.myPoints, 1234);
    EXPECT_EQ(services.myAvatar, 3);
    EXPECT_EQ(services.myUsername, "Ann");
    EXPECT_EQ(services.email, "typed name"); // a password sign-in keeps what the caller passed
    EXPECT_EQ(services.ServerSettings.MaxSecondsPerShoot, 20);
    EXPECT_EQ(services.ServerSettings.MaxSecondsForPlacement, 60);
    EXPECT_EQ(services.ServerSettings.SecondsBeforeShootingTimerAppears, 10);
    EXPECT_EQ(services.ServerSettings.SecondsBeforePlacementTimerAppears, 30);
    ASSERT_EQ(services.resultFriendsList.size(), 2u);
    const auto& bo = services.resultFriendsList[0];
    EXPECT_EQ(bo.username, "Bo");
    EXPECT_EQ(bo.id, "7");
    EXPECT_EQ(bo.avatar, 2);
    EXPECT_EQ(bo.points, 50);
    // The friends in the reply have no email, so the optional stays empty and this is not an
    // error.
    EXPECT_FALSE(bo.email);
    EXPECT_EQ(services.resultFriendsList[1].avatar, -1);
    EXPECT_EQ(services.resultFriendsList[1].points, 9);

    // The marker proves that the sign-in did write to the log, so the search below is not passing
    // merely because nothing was logged.
    EXPECT_EQ(engine.platform.log.Count("loginImpl => "), 1);
    for (const auto& line : Lines()) {
        EXPECT_EQ(line.find("sess-1"), std::string::npos) << line;
        EXPECT_EQ(line.find("pa ss"), std::string::npos) << line;
    }
}

TEST_F(SignIn, TokenSignInSendsOnlyTheTokenAndTakesTheEmailFromTheReply) {
    server.ReplyWith(Ok(SignInReply));
    // An older address is put in first so that the change is visible. A token sign-in has no
    // address from the caller, so the one in the reply must replace it.
    services.email = "old@example";
    services.loginViaToken("tok-42");
    EXPECT_EQ(services.loginToken, "tok-42");
    ASSERT_TRUE(Settle());
    const auto request = server.Requests().front();
    EXPECT_EQ(request.path, "/login_via_token.php");
    EXPECT_EQ(request.FieldNames(), (Names{"token"}));
    EXPECT_EQ(request.Field("token"), "tok-42");
    ASSERT_EQ(onLogin.Count(), 1);
    EXPECT_TRUE(onLogin.Last().success);
    EXPECT_EQ(services.email, "ann@reply.example");
    EXPECT_EQ(services.sessionString, "sess-1");
    EXPECT_EQ(engine.platform.log.Count("loginViaTokenImpl=>"), 1);
    EXPECT_FALSE(Logged("tok-42"));
}

TEST_F(SignIn, AMissingFriendsListFailsButKeepsWhatWasAppliedBefore) {
    // A leftover entry shows that the old list is dropped even when the reply has no friends to
    // put in its place.
    services.resultFriendsList.push_back({});
    server.ReplyWith(Ok(R"({"hasError":false,"session":"s2","points":7,"avatar":1,"username":"Ann",
        "max_seconds_per_shoot":1,"max_seconds_for_placement":2,"seconds_before_shooting_timer_appears":3,
        "seconds_before_placement_timer_appears":4})"));
    services.login("a", "b");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(onLogin.Count(), 1);
    EXPECT_FALSE(onLogin.Last().success);
    // The friends are read after the session, points, avatar, name and timer settings, so all of
    // those are already stored when the failure is found. Nothing is rolled back: a caller must
    // not take success == false to mean that the state is unchanged.
    EXPECT_EQ(onLogin.Last().error, "The reply lacks \"friends\".");
    EXPECT_EQ(services.sessionString, "s2");
    EXPECT_EQ(services.myPoints, 7);
    EXPECT_EQ(services.myAvatar, 1);
    EXPECT_EQ(services.myUsername, "Ann");
    EXPECT_EQ(services.ServerSettings.SecondsBeforePlacementTimerAppears, 4);
    EXPECT_TRUE(services.resultFriendsList.empty());
    EXPECT_EQ(Lines().back(), "The reply lacks \"friends\".");
}

TEST_F(SignIn, UnreadableRepliesFailWithADescriptionAndChangeNothing) {
    struct Case {
        std::string what;
        Reply reply;
        std::string error;
    };
    // Each row fails before the first value is stored. The flag hasError is needed before anything
    // else is taken, and the session is checked before the points: with "session":99 the points
    // value 1 in the same reply is not applied and myPoints stays 5.
    const std::vector<Case> cases{
        {"empty body", Ok(""), "The reply is not a JSON object."},
        {"error page", Reply{502, "Bad Gateway", "<html>session: x</html>", false},
         "The reply is not a JSON object."},
        {"array", Ok("[1,2]"), "The reply is not a JSON object."},
        {"no hasError", Ok(R"({"session":"s9","points":1})"), "The reply lacks \"hasError\"."},
        {"session not a string", Ok(R"({"hasError":false,"session":99,"points":1})"),
         "The reply's \"session\" is not a string."},
        {"refusal without error", Ok(R"({"hasError":true})"), "The reply lacks \"error\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.ReplyWith(c.reply);
        // Set again for each row, so that a change made by one row cannot hide or cause a failure
        // in the next.
        services.sessionString = "before";
        services.myPoints = 5;
        const int before = onLogin.Count();
        services.login("a", "b");
        // The spy keeps counting across the rows, so the wait is relative: in the second row
        // before is 1 and the loop ends when the count reaches 2.
        ASSERT_TRUE(StepUntil([&] { return onLogin.Count() == before + 1; }));
        EXPECT_FALSE(onLogin.Last().success);
        EXPECT_EQ(onLogin.Last().error, c.error);
        EXPECT_EQ(services.sessionString, "before");
        EXPECT_EQ(services.myPoints, 5);
        EXPECT_EQ(Lines().back(), c.error);
    }
}

TEST_F(SignIn, ARefusalPassesTheServiceTextOnAndIgnoresTheSession) {
    // The session and the points come along with the refusal on purpose. Once hasError is true
    // only the error text is used, so both fields keep their initial values.
    server.ReplyWith(
        Ok(R"({"hasError":true,"error":"Wrong password, try again","session":"s3","points":9})"));
    services.login("a", "b");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(onLogin.Count(), 1);
    EXPECT_FALSE(onLogin.Last().success);
    EXPECT_EQ(onLogin.Last().error, "Wrong password, try again");
    EXPECT_FALSE(onLogin.Last().resultStr);
    EXPECT_FALSE(services.sessionString);
    EXPECT_EQ(services.myPoints, 0);
}

TEST_F(SignIn, ValuesOfTheWrongTypeThatAreOnlyStoredDoNotFail) {
    // Wrongly typed values fall back to a default instead of being converted: the points "12"
    // become 0, not 12, and a username of 5 becomes an absent one. The session and the friend's
    // avatar have the right type here, since a wrong type in either of those fails the sign-in.
    server.ReplyWith(Ok(R"({"hasError":false,"session":"s4","points":"12","avatar":null,"username":5,
        "max_seconds_per_shoot":"20","max_seconds_for_placement":true,"seconds_before_shooting_timer_appears":[],
        "seconds_before_placement_timer_appears":{},"friends":[{"username":1,"id":2,"avatar":"3","points":"4"}]})"));
    // Starting from values other than the defaults shows that a wrongly typed field overwrites the
    // old value rather than leaving it alone.
    services.myPoints = 50;
    services.myUsername = "before";
    services.login("a", "b");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(onLogin.Count(), 1);
    EXPECT_TRUE(onLogin.Last().success);
    EXPECT_EQ(services.myPoints, 0);
    EXPECT_EQ(services.myAvatar, 0);
    EXPECT_FALSE(services.myUsername);
    EXPECT_EQ(services.ServerSettings.MaxSecondsPerShoot, 0);
    ASSERT_EQ(services.resultFriendsList.size(), 1u);
    EXPECT_FALSE(services.resultFriendsList[0].username);
    EXPECT_FALSE(services.resultFriendsList[0].id);
    EXPECT_EQ(services.resultFriendsList[0].avatar, 3);
    EXPECT_EQ(services.resultFriendsList[0].points, 0);
}

TEST_F(SignIn, AFriendAvatarThatIsAJsonNumberFailsTheSignIn) {
    // Friends are added to the list one at a time as they are read. B with the avatar "4" is
    // already stored when C's bare number 4 stops the reading, so one friend remains, and the
    // index in the message counts from 0.
    server.ReplyWith(Ok(R"({"hasError":false,"session":"s5","points":1,"avatar":1,"username":"A",
        "max_seconds_per_shoot":1,"max_seconds_for_placement":1,"seconds_before_shooting_timer_appears":1,
        "seconds_before_placement_timer_appears":1,"friends":[{"username":"B","id":"1","avatar":"4","points":1},
        {"username":"C","id":"2","avatar":4,"points":1}]})"));
    services.login("a", "b");
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(onLogin.Last().success);
    EXPECT_EQ(onLogin.Last().error,
              "The reply's \"friends\"[1].\"avatar\" is not a decimal integer in a string.");
    ASSERT_EQ(services.resultFriendsList.size(), 1u);
    EXPECT_EQ(services.resultFriendsList[0].username, "B");
    EXPECT_EQ(services.sessionString, "s5");
}

TEST_F(SignIn, OverlappingSignInsEachReportAndTheLastHandledWins) {
    // Building the reply from the request's own email ties each session to its call: "first" gets
    // "first-session".
    server.SetHandler([](const HttpsTestServer::Request& request) {
        const auto name = request.Field("email");
        return Ok(R"({"hasError":false,"session":")" + name +
                  R"(-session","points":1,"avatar":1,"username":")" + name +
                  R"(","max_seconds_per_shoot":1,"max_seconds_for_placement":1,
            "seconds_before_shooting_timer_appears":1,"seconds_before_placement_timer_appears":1,"friends":[]})");
    });
    services.login("first", "p");
    services.login("second", "p");
    EXPECT_EQ(services.email, "second");
    ASSERT_TRUE(Settle(2));
    ASSERT_EQ(onLogin.Count(), 2);
    // The two replies may be handled in either order, so the sessions are compared as a set. The
    // final sessionString is compared with whichever raise came second, not with a fixed name.
    std::set<std::string> sessions{*onLogin.raises[0].resultStr, *onLogin.raises[1].resultStr};
    EXPECT_EQ(sessions, (std::set<std::string>{"first-session", "second-session"}));
    EXPECT_EQ(services.sessionString, onLogin.raises[1].resultStr);
}

class ProviderSignIn : public AccountTest {
protected:
    // One row per provider. The pointers to members let a test reach that provider's own event,
    // token and flags through services.*provider.event and the like, so a single loop covers all
    // of them.
    struct Provider {
        std::string name;
        std::string path;
        std::function<void(Services&, std::string, std::optional<std::string>)> call;
        Services::CompletionEvent Services::*event;
        std::optional<std::string> Services::*token;
        bool Services::*taken;
        bool Services::*needed;
        bool sendsOs;
    };

    // The order of the rows matters: the platform check further down picks Google as providers[1].
    const std::vector<Provider> providers{
        {"facebook", "/login_facebook.php",
         [](Services& s, std::string t, std::optional<std::string> n) { s.facebookLogin(t, n); },
         &Services::onFacebookLogin, &Services::facebookToken, &Services::facebookLoginUsernameTaken,
         &Services::facebookLoginUsernameNeeded, false},
        {"google", "/login_google.php",
         [](Services& s, std::string t, std::optional<std::string> n) { s.googleLogin(t, n); },
         &Services::onGoogleLogin, &Services::googleToken, &Services::googleLoginUsernameTaken,
         &Services::googleLoginUsernameNeeded, true},
        {"apple", "/login_apple.php",
         [](Services& s, std::string t, std::optional<std::string> n) { s.appleLogin(t, n); },
         &Services::onAppleLogin, &Services::appleToken, &Services::appleLoginUsernameTaken,
         &Services::appleLoginUsernameNeeded, false},
    };

    // Calls a provider's sign-in and waits for its event.
    const ServicesEventArgs& Run(const Provider& provider, std::string token,
                                 std::optional<std::string> name) {
        // A fresh spy starts at 0, so waiting for a count of 1 works on every run. It is kept in a
        // member because the returned reference points into it and is good only until the next
        // Run; tests that go on using the arguments copy them.
        spy = std::make_unique<EventSpy>(services.*provider.event);
        provider.call(services, std::move(token), std::move(name));
        // Waiting for the routine count to reach 0 as well keeps one run from overlapping with the
        // next.
        EXPECT_TRUE(StepUntil([&] { return spy->Count() == 1 && services.RoutineCount() == 0; }));
        return spy->Last();
    }

    std::unique_ptr<EventSpy> spy;
};

TEST_F(ProviderSignIn, UsernameIsSentOnlyWhenClaimedAndGoogleAddsThePlatformWord) {
    // Set once, this reply answers every run in the test. A refusal is enough, since only the
    // request and the values stored by the call are examined.
    server.ReplyWith(Ok(R"({"hasError":true,"error":"later"})"));
    for (const auto& provider : providers) {
        SCOPED_TRACE(provider.name);
        for (const std::optional<std::string>& claimed :
             {std::optional<std::string>(), std::optional<std::string>(""),
              std::optional<std::string>("Captain")}) {
            // The count before the call is the index of the new request: after four requests the
            // next one is Requests()[4].
            const int before = server.RequestCount();
            Run(provider, "id-token-" + provider.name, claimed);
            EXPECT_EQ(services.*provider.token, "id-token-" + provider.name);
            // An empty name is stored just as it was given, although the request leaves it out in
            // the same way as an absent one.
            EXPECT_EQ(services.registerUsername, claimed);
            const auto request = server.Requests()[before];
            EXPECT_EQ(request.path, provider.path);
            // The expected list is built in the order in which the fields are sent: token, then
            // username, then os.
            Names expected{"token"};
            if (claimed && !claimed->empty()) {
                expected.push_back("username");
            }
            if (provider.sendsOs) {
                expected.push_back("os");
            }
            EXPECT_EQ(request.FieldNames(), expected);
            EXPECT_EQ(request.Field("token"), "id-token-" + provider.name);
            if (provider.sendsOs) {
                EXPECT_EQ(request.Field("os"), "ios");
            }
        }
    }
    // Changed after earlier runs on the same Services, so the platform word has to be looked up
    // for each request and not remembered from the first.
    engine.platform.device.isAndroid = true;
    Run(providers[1], "t", std::nullopt);
    EXPECT_EQ(server.Requests().back().Field("os"), "android");
    for (const auto& line : Lines()) {
        EXPECT_EQ(line.find("id-token"), std::string::npos) << line;
    }
}

TEST_F(ProviderSignIn, AnAcceptedReplyAppliesEverythingUnlessANameIsNeededOrTaken) {
    for (const auto& provider : providers) {
        SCOPED_TRACE(provider.name);
        services.sessionString = "kept";
        // The reply has no points, settings or friends, yet the call succeeds. That shows that
        // handling ends at the flags when a name is needed, and the session "new" is not taken
        // either.
        server.ReplyWith(
            Ok(R"({"hasError":false,"usernameTaken":false,"usernameNeeded":true,"session":"new"})"));
        auto args = Run(provider, "t", std::nullopt);
        EXPECT_TRUE(args.success);
        EXPECT_FALSE(args.resultStr);
        EXPECT_TRUE(services.*provider.needed);
        EXPECT_FALSE(services.*provider.taken);
        EXPECT_EQ(services.sessionString, "kept");

        server.ReplyWith(Ok(R"({"hasError":false,"usernameTaken":true,"usernameNeeded":false})"));
        args = Run(provider, "t", "Taken");
        EXPECT_TRUE(args.success);
        EXPECT_TRUE(services.*provider.taken);
        EXPECT_FALSE(services.*provider.needed);

        // A refusal does not read the flags: they keep the values of the last accepted reply.
        server.ReplyWith(
            Ok(R"({"hasError":true,"error":"bad token","usernameTaken":false,"usernameNeeded":false})"));
        args = Run(provider, "t", "Taken");
        EXPECT_FALSE(args.success);
        EXPECT_EQ(args.error, "bad token");
        EXPECT_TRUE(services.*provider.taken);

        std::string accepted = SignInReply;
        // Position 1 is just after the opening brace, so the flags become the first members and
        // the text stays valid JSON.
        accepted.insert(1, R"("usernameTaken":false,"usernameNeeded":false,)");
        server.ReplyWith(Ok(accepted));
        args = Run(provider, "t", "Ann");
        EXPECT_TRUE(args.success);
        EXPECT_EQ(args.resultStr, "  sess-1\n");
        EXPECT_FALSE(services.*provider.taken);
        EXPECT_FALSE(services.*provider.needed);
        EXPECT_EQ(services.sessionString, "sess-1");
        // As with a token sign-in, the address comes from the reply, because the provider call is
        // not given one.
        EXPECT_EQ(services.email, "ann@reply.example");
        EXPECT_EQ(services.myUsername, "Ann");
        EXPECT_EQ(services.resultFriendsList.size(), 2u);
    }
    // Provider replies are never logged by Services; only the runner's masked line carries them.
    for (const auto& line : Lines()) {
        if (line.find("usernameTaken") != std::string::npos) {
            EXPECT_TRUE(line.starts_with("WWW Ok!: ")) << line;
        }
    }
}

class Registration : public AccountTest {
protected:
    EventSpy completed{services.onRegisterUserCompleted};
};

TEST_F(Registration, SendsEmailPasswordUsernameAndKeepsTheSessionUntrimmed) {
    // The username and points in this reply are bait: the name has to come from the call and the
    // points have to stay at 5.
    server.ReplyWith(Ok(R"({"hasError":false,"session":"  reg-sess\n","activated":true,"username":"Other",
        "points":99})"));
    services.myPoints = 5;
    services.registerUser("Ann", "ann@x.example", "pw");
    ASSERT_TRUE(Settle());
    const auto request = server.Requests().front();
    EXPECT_EQ(request.path, "/register.php");
    EXPECT_EQ(request.FieldNames(), (Names{"email", "password", "username"}));
    EXPECT_EQ(request.Field("username"), "Ann");
    ASSERT_EQ(completed.Count(), 1);
    EXPECT_TRUE(completed.Last().success);
    EXPECT_FALSE(completed.Last().resultStr);
    // A sign-in would have stored "reg-sess" here. Registration keeps the blanks and the newline,
    // and its event carries no session.
    EXPECT_EQ(services.sessionString, "  reg-sess\n");
    EXPECT_EQ(services.myUsername, "Ann");
    EXPECT_EQ(services.email, "ann@x.example");
    EXPECT_TRUE(services.registerUserResultIsActivated);
    EXPECT_EQ(services.myPoints, 5);

    const auto lines = Lines();
    std::vector<std::string> markers;
    for (const auto& line : lines) {
        if (line.starts_with("registerUserImpl")) {
            // The line with the arrow has further text after it, so it is reduced to one word. The
            // numbered markers are compared in full, which fixes both their spelling and their
            // order after the reply.
            markers.push_back(line.starts_with("registerUserImpl=>") ? "reply" : line);
        }
    }
    EXPECT_EQ(markers, (Names{"reply", "registerUserImpl1", "registerUserImpl2", "registerUserImpl3",
                              "registerUserImpl4"}));
    EXPECT_FALSE(Logged("reg-sess"));
}

TEST_F(Registration, ASessionOfAnotherTypeIsStoredAsAbsentAndARefusalLeavesActivatedFalse) {
    // The same wrong type makes a sign-in fail with an error. In a registration it only leaves the
    // session absent, and the rest of the reply still counts.
    server.ReplyWith(Ok(R"({"hasError":false,"session":12,"activated":true})"));
    services.registerUser("Ann", "a@x", "pw");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(completed.Last().success);
    EXPECT_FALSE(services.sessionString);
    EXPECT_TRUE(services.registerUserResultIsActivated);

    // The refusal does not mention "activated". The flag is still true from the registration
    // above, so finding it false afterwards shows that it is reset and not just left alone.
    server.ReplyWith(Ok(R"({"hasError":true,"error":"Name taken"})"));
    services.registerUser("Ann", "a@x", "pw");
    ASSERT_TRUE(Settle(2));
    ASSERT_EQ(completed.Count(), 2);
    EXPECT_FALSE(completed.Last().success);
    EXPECT_EQ(completed.Last().error, "Name taken");
    EXPECT_FALSE(services.registerUserResultIsActivated);
}

TEST_F(AccountTest, ThereIsOneInstanceReachableUntilItsObjectIsDestroyed) {
    EXPECT_EQ(Services::Instance(), &services);
    EXPECT_EQ(services.db, &db);
    // The first instance keeps its place. The newcomer only writes a log line naming its object,
    // but it can still be called directly.
    auto& second = engine.scene.CreateObject("Second").AddComponent<Services>();
    engine.Step();
    EXPECT_EQ(Services::Instance(), &services);
    EXPECT_TRUE(Logged("a second Services on Second"));
    // A Services without a DB beside it reports every request as failed.
    EventSpy spy(second.onLogin);
    second.login("a", "b");
    ASSERT_TRUE(StepUntil([&] { return spy.Count() == 1; }));
    EXPECT_FALSE(spy.Last().success);
    EXPECT_EQ(server.RequestCount(), 0);

    // The second Services is still in the scene at this point, so the null pointer also shows that
    // it does not move up when the first one goes.
    engine.scene.Destroy(object);
    engine.Step();
    EXPECT_EQ(Services::Instance(), nullptr);
}

} // namespace
} // namespace bf::test
