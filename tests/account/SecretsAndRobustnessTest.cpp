/*
 * Plays a service that echoes secrets, nests its JSON too deeply or sends broken text, and checks
 * that Services keeps secrets out of the log and still reports each outcome. The tests install a
 * handler or a fixed reply, call Services, run frames until its routines or events are done, and
 * then search the log lines. Sign-in comes first where later calls need a session.
 */
#include "AccountTestSupport.h"
#include "support/SignInReply.h"

#include <nlohmann/json.hpp>

#include <random>

namespace bf::test {
namespace {

// Every value the client sent, so a hostile service can echo it back in its reply.
std::string Echo(const HttpsTestServer::Request& request) {
    // Fields() gives decoded values, so the echo holds the secrets in plain spelling. dump() adds
    // the quotes and escapes, which is why the handlers can put the result straight after a colon
    // with no quotes of their own.
    std::string echo;
    for (const auto& [name, value] : request.Fields()) {
        echo += name + "=" + value + " ";
    }
    return nlohmann::json(echo).dump();
}

// The slash, space and quotes are there because JSON or form encoding can spell them differently,
// so masking only the plain value would not be enough.
const std::string Password = "Pw/Secret \"1\"";
const std::string NewPassword = "N3w-Pa55";
const std::string Session = "sess/ion-ABC";
const std::string Token = "remembered-token-77";
const std::string ProviderToken = "provider-id-token-88";

// Sends six requests and takes the log through three kinds of reply: successful sign-ins, a 500
// for the password change, and a 200 whose JSON reports an error. The service repeats the posted
// fields in each of them.
TEST_F(AccountTest, AWholeSessionLeavesNoSecretInTheLogEvenWhenTheServiceEchoesThem) {
    server.SetHandler([](const HttpsTestServer::Request& request) {
        const auto echo = Echo(request);
        if (request.path == "/login.php" || request.path == "/login_via_token.php" ||
            request.path == "/login_google.php") {
            // The session is written with an escaped "/", which the log must not show either way.
            SignInReply reply("sess\\/ion-ABC");
            // SignInReply puts the session into the JSON as given, so the doubled backslash here
            // yields the escape \/ on the wire, which Services reads back as the plain slash in
            // Session.
            reply.email = "ann@x";
            reply.points = 10;
            reply.avatar = 1;
            reply.maxSecondsPerShot = reply.maxSecondsForPlacement = 1;
            reply.secondsBeforeShootingTimer = reply.secondsBeforePlacementTimer = 1;
            reply.extraMembers = "\"debug\":" + echo;
            return Reply{200, "OK", reply.Json(), false};
        }
        if (request.path == "/change_password.php") {
            return Reply{500, "Internal Server Error", R"({"hasError":true,"error":)" + echo + "}", false};
        }
        return Reply{200, "OK", R"({"hasError":true,"error":)" + echo + R"(,"list":[]})", false};
    });
    EventSpy login(services.onLogin);
    services.login("ann@x", Password);
    // The sign-in has to finish before the other calls start, so that they run with sessionString
    // set and the log is tested for it too.
    ASSERT_TRUE(StepUntil([&] { return login.Count() == 1; }));
    ASSERT_TRUE(login.Last().success) << login.Last().error.value_or("");
    ASSERT_EQ(services.sessionString, Session);

    services.loginViaToken(Token);
    services.googleLogin(ProviderToken, std::nullopt);
    services.setAvatar(3);
    services.changePassword(Password, NewPassword);
    services.getLeaderboard();
    // Six counts the first login as well as the five calls above.
    ASSERT_TRUE(Settle(6));

    const auto lines = Lines();
    // Guards the search below, which would pass on an empty log.
    ASSERT_GE(lines.size(), 10u);
    // The list also holds the session and the start of the password with an escaped slash, since a
    // log line may carry the reply's raw text. That last entry stops before the space, so a partly
    // masked password is caught too.
    for (const auto& secret : {Password, NewPassword, Session, std::string("sess\\/ion-ABC"), Token,
                               ProviderToken, std::string("Pw\\/Secret")}) {
        for (const auto& line : lines) {
            EXPECT_EQ(line.find(secret), std::string::npos) << "secret " << secret << " in: " << line;
        }
    }
}

// Covers replies that cannot be parsed, where secrets must be found in the raw text in whichever
// spelling they appear. The sign-in reply carries the password in four encoded forms, and the
// password change returns the posted form in both its reason phrase and its body.
TEST_F(AccountTest, AServiceThatEchoesTheFormInOtherSpellingsStillLeavesNoSecretInTheLog) {
    // The secrets, and the spellings the service echoes them in, written out here by hand.
    const std::string password = "Hunter2/\xC3\xB6 x";
    const std::string newPassword = "N3w/Pa55";
    const std::string session = "S3ss/ion";
    const std::vector<std::string> spellings{
        password,
        "Hunter2%2F%C3%B6+x",      // form-URL-encoded, as posted
        "Hunter2%2f%c3%b6%20x",    // percent-encoded, lowercase digits
        "Hunter2\\u002F\\u00F6 x", // JSON with uppercase \u escapes
        "Hunter2\\/\\u00f6 x",     // JSON with lowercase ones
        newPassword,
        "N3w%2FPa55",
        session,
        "S3ss%2Fion",
        "S3ss\\/ion",
        "S3ss\\u002Fion",
    };
    server.SetHandler([&](const HttpsTestServer::Request& request) {
        if (request.path == "/login.php") {
            // A stray quote ahead of the JSON: no JSON reader takes this text as a whole.
            return Ok(R"(Notice: can't "x {"session":")" + session + R"(","e1":")" + spellings[1] +
                      R"(","e2":")" + spellings[2] + R"(","e3":")" + spellings[3] + R"(","e4":")" +
                      spellings[4] + R"(","e5":")" + spellings[10] + R"("})");
        }
        // A failure whose reason phrase quotes the posted form.
        return Reply{400, "Bad Request " + request.body,
                     R"({"hasError":true,"error":"echo )" + request.body + R"("})", false};
    });
    EventSpy login(services.onLogin);
    services.login("ann@x", password);
    ASSERT_TRUE(StepUntil([&] { return login.Count() == 1; }));
    // The sign-in reply was unreadable as JSON, so the session is set by hand before the next
    // request.
    services.sessionString = session;
    services.changePassword(password, newPassword);
    ASSERT_TRUE(Settle(2));

    const auto lines = Lines();
    int echoLines = 0;
    for (const auto& line : lines) {
        for (const auto& spelling : spellings) {
            EXPECT_EQ(line.find(spelling), std::string::npos) << spelling << " in: " << line;
        }
        // A line adds 1 if it has any of these four prefixes. Two requests with one exchange line
        // and one reply line each make 4, which also shows that the lines searched for secrets
        // were really written.
        echoLines += line.starts_with("WWW Ok!: ") || line.starts_with("WWW Error: ") ||
                     line.starts_with("loginImpl => ") || line.starts_with("changePasswordImpl=>");
    }
    EXPECT_EQ(echoLines, 4) << "each exchange line and reply line was written";
}

// Texts built from well-formed replies by cutting, flipping and splicing, fed to every request.
std::vector<std::string> MutatedReplies(int count) {
    // Besides whole replies, the seeds include members of the wrong type, brackets nested 2000
    // deep, an empty text, a bare null and bytes that are not valid UTF-8.
    const std::vector<std::string> seeds{
        R"({"hasError":false,"session":" s ","points":1,"avatar":2,"username":"u","email":"e",
            "max_seconds_per_shoot":1,"max_seconds_for_placement":2,"seconds_before_shooting_timer_appears":3,
            "seconds_before_placement_timer_appears":4,"friends":[{"username":"f","id":"1","avatar":"2","points":3}],
            "usernameTaken":false,"usernameNeeded":false,"activated":true,"device_id":5,
            "release_manager":{"update_required":true,"update_url":"x%20y"},"list":[{"username":"a","email":"b",
            "avatar":1,"points":2}]})",
        R"({"hasError":true,"error":"no","session":"s"})",
        R"({"session":{"session":["session"]},"hasError":"true"})",
        std::string(2000, '[') + std::string(2000, ']'),
        R"({"a":)" + std::string(200, '{') + std::string(200, '}') + "}",
        "",
        "null",
        "\xFF\xFE\"session\":\"\xC3",
        R"({"list":[1,"2",null,{},[]],"friends":{},"hasError":false})",
    };
    const std::string pieces[] = {"{",
                                  "}",
                                  "[",
                                  "]",
                                  "\"session\":",
                                  "\"",
                                  ",",
                                  ":",
                                  "1e999",
                                  "-0",
                                  "true",
                                  "\\u0000",
                                  "\\",
                                  "\"hasError\":false,",
                                  "\xF0\x9F\x92\xA5"};
    // A fixed seed and plain remainders instead of library distributions give the same texts on
    // each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // The nine seeds come first and unchanged, so a count of 120 adds 111 edited texts.
    std::vector<std::string> texts(seeds);
    while (static_cast<int>(texts.size()) < count) {
        std::string text = seeds[random() % seeds.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        // Stops early once a cut has emptied the text. The empty seed therefore passes through
        // unedited, and empty texts can turn up among the results.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            // The position may equal the length, which lets a piece be added at the end. Inserting
            // and erasing there are valid, but overwriting a byte is not, hence the check in case
            // 2.
            const auto at = random() % (text.size() + 1);
            switch (random() % 4) {
            case 0:
                text.resize(at);
                break;
            case 1:
                text.insert(at, pieces[random() % std::size(pieces)]);
                break;
            case 2:
                if (at < text.size()) {
                    text[at] = static_cast<char>(random() % 256);
                }
                break;
            default:
                text.erase(at, random() % 8);
                break;
            }
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

TEST_F(AccountTest, RepliesNestedDeeperThanAnyReplyNeedsFailAsOrdinaryFailures) {
    // Eight levels (a sign-in with a friend list needs three) still read; nine, and a million
    // opening brackets, are refused without being parsed.
    const auto nested = [](int depth) {
        // The outer object is one level itself, so depth - 1 arrays go inside it: nested(8) has
        // seven and is still read, nested(9) has eight and is refused.
        return R"({"hasError":true,"error":"deep","x":)" + std::string(depth - 1, '[') +
               std::string(depth - 1, ']') + "}";
    };
    // The third case has ten brackets inside a string, which must not count as nesting; its real
    // depth is four, so its own error text comes through.
    for (const auto& [body, error] : std::vector<std::pair<std::string, std::string>>{
             {nested(8), "deep"},
             {nested(9), "The reply nests deeper than 8 levels."},
             {R"({"hasError":true,"error":"[[[[[[[[[[","x":[[{}]]})", "[[[[[[[[[["},
             {"{\"x\":" + std::string(1'000'000, '['), "The reply nests deeper than 8 levels."}}) {
        server.ReplyWith({200, "OK", body, false});
        // A new spy for each case starts counting at zero, and the one before has disconnected by
        // then.
        EventSpy login(services.onLogin);
        services.login("ann@x", "pw");
        ASSERT_TRUE(StepUntil([&] { return login.Count() == 1; }));
        EXPECT_FALSE(login.Last().success);
        EXPECT_EQ(login.Last().error, error) << body.substr(0, 40);
    }
}

// Sends 16 requests for each of 120 reply texts. The spies cover 14 events and are counted
// together, because not every request has an event of its own.
TEST_F(AccountTest, ArbitraryReplyTextsNeverBreakTheOneEventPerRequestRule) {
    std::vector<std::unique_ptr<EventSpy>> spies;
    for (auto* event :
         {&services.onLogin, &services.onFacebookLogin, &services.onGoogleLogin, &services.onAppleLogin,
          &services.onRegisterUserCompleted, &services.onRequestPasswordResetCompleted,
          &services.onSearchCompleted, &services.onAddFriendCompleted, &services.onRemoveFriendCompleted,
          &services.onGetFriendsListCompleted, &services.onGetLeaderboardListCompleted,
          &services.onSetAvatarCompleted, &services.onChangePasswordComplete,
          &services.onRegisterDeviceCompleted}) {
        spies.push_back(std::make_unique<EventSpy>(*event));
    }
    auto raised = [&] {
        int total = 0;
        for (const auto& spy : spies) {
            total += spy->Count();
        }
        return total;
    };
    for (const auto& text : MutatedReplies(120)) {
        server.ReplyWith(Reply{200, "OK", text, false});
        // The spies are not cleared between texts, so each round is judged by the difference.
        const int before = raised();
        services.login("a", Password);
        services.loginViaToken(Token);
        services.facebookLogin(ProviderToken, "n");
        services.googleLogin(ProviderToken, std::nullopt);
        services.appleLogin(ProviderToken, "");
        services.registerUser("n", "e", Password);
        services.RegisterDevice();
        services.requestPasswordReset("e");
        services.changePassword(Password, NewPassword);
        services.requestDeleteAccount();
        services.setAvatar(1);
        services.searchFriend("s");
        services.addFriend("f");
        services.removeFriend("f");
        services.getFriendsList();
        services.getLeaderboard();
        // Waits for the routines and not for a number of events, so that a missing or an extra
        // event shows in the count below instead of as a timeout.
        ASSERT_TRUE(StepUntil([&] { return services.RoutineCount() == 0; })) << text;
        // An exact count catches a request that reports twice as well as one that reports nothing.
        // With an empty reply one of the 16 requests raises no event, which leaves 15.
        EXPECT_EQ(raised() - before, text.empty() ? 15 : 16) << text;
        // The flag must be down again whatever the reply was, even one that could not be read.
        EXPECT_FALSE(services.RegisteringDevice);
    }
    // The log has gathered the lines of all rounds by now. The password is searched for by its
    // part before the space, so that its quotes and their escapes cannot hide a match.
    for (const auto& line : Lines()) {
        ASSERT_EQ(line.find("Pw/Secret"), std::string::npos) << line;
        ASSERT_EQ(line.find(Token), std::string::npos) << line;
        ASSERT_EQ(line.find(ProviderToken), std::string::npos) << line;
    }
}

} // namespace
} // namespace bf::test
