/*
 * Checks that DB::responder, once set, answers requests in place of the network while masking,
 * logging and delivery still take place. The fixture's responder records what was asked in seen
 * and returns whatever answer holds, so a test fills answer, starts a request and steps one frame
 * to get the result. One test goes through Services and its login event, the other through
 * DbCaller, which keeps the bare response.
 */
#include "AccountTestSupport.h"
#include "account/HttpMulti.h"
#include "support/SignInReply.h"

namespace bf::test {
namespace {

// A scene with DB and Services whose requests are answered by DB::responder; the addresses point
// at a port nobody listens on, so a request that reached the network would fail.
class DBResponderTest : public testing::Test {
protected:
    struct Seen {
        std::string url;
        std::optional<std::string> body;
    };

    // The body runs after the members below are built, so db and caller can be wired up here
    // before the first frame.
    DBResponderTest() {
        engine.platform.configuration.Set(Configuration::AccountServiceUrl, "https://127.0.0.1:1");
        db.responder = [this](const std::string& url, const std::optional<std::string>& body) {
            seen.push_back({url, body});
            return answer;
        };
        caller.db = &db;
        engine.Step();
    }
    ~DBResponderTest() override { Services::ResetInstance(); }

    // Has to be declared ahead of object, db, services and caller, which are initialized from it
    // in this order.
    HeadlessEngine engine;
    GameObject& object = engine.scene.CreateObject("Services");
    DB& db = object.AddComponent<DB>();
    Services& services = object.AddComponent<Services>();
    DbCaller& caller = engine.scene.CreateObject("Caller").AddComponent<DbCaller>();
    WebResponse answer;
    std::vector<Seen> seen;
};

TEST_F(DBResponderTest, AnswersARequestAtTheNextFrameWithoutTheNetworkAndLogsItMasked) {
    test::SignInReply reply("s3cret");
    reply.points = 7;
    reply.maxSecondsPerShot = 1;
    reply.maxSecondsForPlacement = 2;
    reply.secondsBeforeShootingTimer = 3;
    reply.secondsBeforePlacementTimer = 4;
    // The password comes back under an unrelated key, so hiding it has to go by its value and not
    // by the member's name.
    reply.extraMembers = R"("echo":"pw d")";
    answer.Text = reply.Json();
    EventSpy login(services.onLogin);
    services.login("a@b", "pw d");

    // The responder has already run inside the login call, while the event waits for the next
    // frame.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].url, "https://127.0.0.1:1/login.php");
    EXPECT_EQ(seen[0].body, "email=a%40b&password=pw+d");
    EXPECT_EQ(login.Count(), 0);
    EXPECT_EQ(HttpMulti::Shared().Running(), 0);

    engine.Step();
    ASSERT_EQ(login.Count(), 1);
    EXPECT_TRUE(login.Last().success) << login.Last().error.value_or("");
    EXPECT_EQ(services.sessionString, "s3cret");
    EXPECT_EQ(services.myPoints, 7);
    const auto masked = R"("session":"***")";
    EXPECT_EQ(engine.platform.log.Count(std::string("WWW Ok!: ")), 1);
    for (const auto& line : engine.platform.log.Lines()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("pw d"), std::string::npos) << line;
        if (line.starts_with("WWW Ok!: ")) {
            EXPECT_NE(line.find(masked), std::string::npos) << line;
            EXPECT_TRUE(line.ends_with(" url:https://127.0.0.1:1/login.php")) << line;
        }
    }
}

TEST_F(DBResponderTest, AnErrorAnswerIsLoggedAsAFailureAndStillDeliversItsText) {
    // The third value is MaskedText, which is worked out anew from Text, so "ignored" does not
    // survive.
    answer = WebResponse{R"({"session":"abc"})", "500 Internal Server Error", "ignored"};
    caller.Post("https://127.0.0.1:1/x.php", WebForm{});
    engine.Step();
    ASSERT_TRUE(caller.response);
    EXPECT_EQ(caller.response->Text, R"({"session":"abc"})");
    EXPECT_EQ(caller.response->Error, "500 Internal Server Error");
    EXPECT_EQ(caller.response->MaskedText, R"({"session":"***"})");
    EXPECT_EQ(engine.platform.log.Lines().back(), "WWW Error: 500 Internal Server Error");

    // Without the reset the last check would pass on the old response. A GET hands the responder
    // no body.
    caller.response.reset();
    caller.Get("https://127.0.0.1:1/plain");
    engine.Step();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].body);
    EXPECT_TRUE(caller.response);
}

} // namespace
} // namespace bf::test
