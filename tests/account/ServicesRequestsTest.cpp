/*
 * Checks the account requests that follow a login: password, deletion, avatar, search, friends and
 * leaderboard. A shared table describes each request by its call, event, path, form and logging,
 * and two tests run the whole table, once with a refusal and once with an accepted and an
 * unreadable reply. The remaining tests cover what single requests do to the lists and avatar held
 * by Services. As elsewhere, the reply is set before the call and frames are stepped until the
 * event has come and the routines have ended.
 */
#include "AccountTestSupport.h"

namespace bf::test {
namespace {

class Requests : public AccountTest {
protected:
    // Sets the values that requests copy into their forms, so no login has to run first. The
    // session is a recognisable text that can be searched for in the log.
    Requests() {
        services.email = "me@x.example";
        services.sessionString = "live-session";
        services.myUsername = "Me";
    }

    // Runs frames until the spy has seen `count` raises and every request routine has ended.
    bool WaitFor(EventSpy& spy, int count = 1) {
        return StepUntil([&] { return spy.Count() >= count && services.RoutineCount() == 0; });
    }
};

struct RequestCase {
    std::string name;
    std::function<void(Services&)> call;
    // A pointer to the member, not to an event, because the table outlives the Services object of
    // a single test. It is resolved with services.*c.event.
    Services::CompletionEvent Services::*event;
    std::string path;
    // Compared as a whole with the posted form, so a missing or extra field fails the test too.
    Fields fields;
    // No value means that the request writes no line of its own for the reply.
    std::optional<std::string> replyPrefix;
    // Whether the error text of an unreadable reply gets its own log line.
    bool failuresLogged;
};

const std::vector<RequestCase>& AllSimpleAndListRequests() {
    // Some rows look odd but are what is sent. Search, both friend changes and the friends list
    // put the email into "username", while the avatar request sends the real user name there.
    // Account deletion names the password reset event.
    static const std::vector<RequestCase> cases{
        {"password reset",
         [](Services& s) { s.requestPasswordReset("lost@x.example"); },
         &Services::onRequestPasswordResetCompleted,
         "/request_reset_password.php",
         {{"email", "lost@x.example"}},
         "reset response ",
         true},
        {"password change",
         [](Services& s) { s.changePassword("old pw", "new pw"); },
         &Services::onChangePasswordComplete,
         "/change_password.php",
         {{"email", "me@x.example"},
          {"oldPassword", "old pw"},
          {"newPassword", "new pw"},
          {"session", "live-session"}},
         "changePasswordImpl=>",
         true},
        {"account deletion",
         [](Services& s) { s.requestDeleteAccount(); },
         &Services::onRequestPasswordResetCompleted,
         "/delete_account.php",
         {{"email", "me@x.example"}, {"session", "live-session"}},
         "requestDeleteAccountImpl response ",
         true},
        {"avatar",
         [](Services& s) { s.setAvatar(4); },
         &Services::onSetAvatarCompleted,
         "/update_preferences.php",
         {{"username", "Me"}, {"email", "me@x.example"}, {"session", "live-session"}, {"avatar", "4"}},
         std::nullopt,
         false},
        {"user search",
         [](Services& s) { s.searchFriend("Bo b"); },
         &Services::onSearchCompleted,
         "/find_user.php",
         {{"username", "me@x.example"}, {"session", "live-session"}, {"find", "Bo b"}},
         "searchFriendImpl=>",
         false},
        {"add friend",
         [](Services& s) { s.addFriend("bo@x.example"); },
         &Services::onAddFriendCompleted,
         "/friend_add.php",
         {{"username", "me@x.example"}, {"session", "live-session"}, {"friend_email", "bo@x.example"}},
         "addFriendImpl=>",
         false},
        {"remove friend",
         [](Services& s) { s.removeFriend("bo@x.example"); },
         &Services::onRemoveFriendCompleted,
         "/friend_remove.php",
         {{"username", "me@x.example"}, {"session", "live-session"}, {"friend_email", "bo@x.example"}},
         "removeFriendImpl=>",
         false},
        {"friends list",
         [](Services& s) { s.getFriendsList(); },
         &Services::onGetFriendsListCompleted,
         "/friends_list.php",
         {{"username", "me@x.example"}, {"session", "live-session"}},
         "getFriendsListImpl=>",
         false},
        {"leaderboard",
         [](Services& s) { s.getLeaderboard(); },
         &Services::onGetLeaderboardListCompleted,
         "/leaderboard.php",
         {{"email", "me@x.example"}, {"session", "live-session"}},
         "getLeaderboardImpl=>",
         false},
    };
    return cases;
}

TEST_F(Requests, EachSendsItsFormToItsPathAndReportsRefusalsThroughItsEvent) {
    // One reply serves all rows. It repeats the session so that the logged reply shows whether
    // masking took place.
    server.ReplyWith(Ok(R"({"hasError":true,"error":"Service says no","session":"live-session"})"));
    for (const auto& c : AllSimpleAndListRequests()) {
        SCOPED_TRACE(c.name);
        engine.platform.log.Clear();
        // The server keeps the requests of earlier rows, so the count before the call is the index
        // of the new one.
        const int before = server.RequestCount();
        // A new spy for each row keeps the count at one even though two rows share an event.
        EventSpy spy(services.*c.event);
        c.call(services);
        ASSERT_TRUE(WaitFor(spy));
        EXPECT_EQ(spy.Count(), 1);
        EXPECT_EQ(spy.senders.front(), &services);
        EXPECT_FALSE(spy.Last().success);
        EXPECT_EQ(spy.Last().error, "Service says no");
        const auto request = server.Requests()[before];
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.Fields(), c.fields);

        const std::string masked = R"({"hasError":true,"error":"Service says no","session":"***"})";
        if (c.replyPrefix) {
            EXPECT_EQ(Lines().back(), *c.replyPrefix + masked);
        } else {
            // A request without a prefix leaves the runner's exchange line as the last one.
            EXPECT_EQ(Lines().back().rfind("WWW Ok!: ", 0), 0u);
        }
        for (const auto& line : Lines()) {
            EXPECT_EQ(line.find("live-session"), std::string::npos) << line;
            EXPECT_EQ(line.find("old pw"), std::string::npos) << line;
            EXPECT_EQ(line.find("new pw"), std::string::npos) << line;
        }
        if (c.name == "password reset") {
            EXPECT_TRUE(Logged("sending email to {lost@x.example}"));
        }
    }
}

TEST_F(Requests, AcceptedRepliesSucceedAndUnreadableOnesAreLoggedOnlyWhereTheRequestSaysSo) {
    for (const auto& c : AllSimpleAndListRequests()) {
        SCOPED_TRACE(c.name);
        EventSpy spy(services.*c.event);
        // Holds both "list" and "friends", so the same text satisfies all the list requests.
        server.ReplyWith(Ok(R"({"hasError":false,"list":[],"friends":[]})"));
        c.call(services);
        ASSERT_TRUE(WaitFor(spy));
        EXPECT_TRUE(spy.Last().success);
        EXPECT_FALSE(spy.Last().error);

        engine.platform.log.Clear();
        // The body is read in spite of the status 500, so the error reported is the reader's and
        // not the HTTP reason.
        server.ReplyWith(Reply{500, "Internal Server Error", "<html>oops</html>", false});
        c.call(services);
        // The spy has already counted the accepted reply, so two is the total to wait for.
        ASSERT_TRUE(WaitFor(spy, 2));
        EXPECT_FALSE(spy.Last().success);
        EXPECT_EQ(spy.Last().error, "The reply is not a JSON object.");
        EXPECT_EQ(engine.platform.log.Count("The reply is not a JSON object."), c.failuresLogged ? 1 : 0);
    }
}

TEST_F(Requests, AccountDeletionReportsThroughThePasswordResetEvent) {
    EventSpy reset(services.onRequestPasswordResetCompleted);
    EventSpy forgot(services.onForgotPasswordCompleted);
    server.ReplyWith(Ok(R"({"hasError":false})"));
    services.requestDeleteAccount();
    ASSERT_TRUE(WaitFor(reset));
    EXPECT_EQ(reset.Count(), 1);
    EXPECT_EQ(forgot.Count(), 0);
}

TEST_F(Requests, SetAvatarChangesMyAvatarBeforeTheReplyAndARefusalKeepsIt) {
    services.myAvatar = 1;
    EventSpy spy(services.onSetAvatarCompleted);
    server.ReplyWith(Ok(R"({"hasError":true,"error":"no"})"));
    services.setAvatar(4);
    // Checked before a frame has run: the call itself changes the avatar. The refusal later does
    // not bring back the 1.
    EXPECT_EQ(services.myAvatar, 4);
    ASSERT_TRUE(WaitFor(spy));
    EXPECT_FALSE(spy.Last().success);
    EXPECT_EQ(services.myAvatar, 4);
    EXPECT_EQ(server.Requests().front().Field("avatar"), "4");
}

TEST_F(Requests, AnEmptyLeaderboardReplyRaisesNothingAndChangesNothing) {
    // A marker entry: if the list were replaced or cleared, its size would change.
    services.leaderBoardItemsList.push_back({});
    EventSpy spy(services.onGetLeaderboardListCompleted);
    server.ReplyWith(Ok(""));
    services.getLeaderboard();
    ASSERT_TRUE(Settle());
    // Leaves time for a late event before the count is compared with zero.
    engine.StepFrames(3);
    EXPECT_EQ(spy.Count(), 0);
    EXPECT_EQ(services.leaderBoardItemsList.size(), 1u);
    // Only the runner's line: Services itself logs nothing for it.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"WWW Ok!:  url:" + server.BaseUrl() + "/leaderboard.php"}));

    // A connection failure gives an empty text too.
    engine.platform.configuration.Set(Configuration::AccountServiceUrl,
                                      "https://127.0.0.1:" + std::to_string(HttpsTestServer::UnusedPort()));
    services.getLeaderboard();
    // Neither an event nor a request at the server can be waited for here, so the end of the
    // routine is the only sign.
    ASSERT_TRUE(StepUntil([&] { return services.RoutineCount() == 0; }));
    EXPECT_EQ(spy.Count(), 0);
}

TEST_F(Requests, LeaderboardListsAreReplacedAndReadWithTheNumberRules) {
    EventSpy spy(services.onGetLeaderboardListCompleted);
    server.ReplyWith(Ok(R"({"hasError":false,"list":[{"username":"Top","avatar":5,"points":9000.7},
        {"username":"Two","avatar":"6","points":-3}]})"));
    services.getLeaderboard();
    ASSERT_TRUE(WaitFor(spy));
    EXPECT_TRUE(spy.Last().success);
    ASSERT_EQ(services.leaderBoardItemsList.size(), 2u);
    EXPECT_EQ(services.leaderBoardItemsList[0].username, "Top");
    EXPECT_EQ(services.leaderBoardItemsList[0].avatar, 5);
    EXPECT_EQ(services.leaderBoardItemsList[0].points, 9000);
    EXPECT_EQ(services.leaderBoardItemsList[1].avatar, 0); // a string where a number belongs reads as 0
    EXPECT_EQ(services.leaderBoardItemsList[1].points, -3);

    server.ReplyWith(Ok(R"({"hasError":false,"list":[]})"));
    services.getLeaderboard();
    ASSERT_TRUE(WaitFor(spy, 2));
    EXPECT_TRUE(spy.Last().success);
    EXPECT_TRUE(services.leaderBoardItemsList.empty());

    // After the accepted empty list has cleared the container, a marker entry shows whether the
    // refusal touches it.
    services.leaderBoardItemsList.push_back({});
    server.ReplyWith(Ok(R"({"hasError":true,"error":"down","list":[]})"));
    services.getLeaderboard();
    ASSERT_TRUE(WaitFor(spy, 3));
    EXPECT_EQ(services.leaderBoardItemsList.size(), 1u); // a refusal replaces no list
}

// Elements are added one by one as they are read. The email 7 is present but not a string, so B is
// kept without an email; C lacks the key, which ends the reading, so two entries remain and D is
// never reached.
TEST_F(Requests, AListElementWithoutAKeyFailsAndKeepsTheElementsBeforeIt) {
    EventSpy search(services.onSearchCompleted);
    server.ReplyWith(
        Ok(R"({"hasError":false,"list":[{"username":"A","email":"a@x"},{"username":"B","email":7},
        {"username":"C"},{"username":"D","email":"d@x"}]})"));
    services.searchFriend("x");
    ASSERT_TRUE(WaitFor(search));
    EXPECT_FALSE(search.Last().success);
    EXPECT_EQ(search.Last().error, "The reply lacks \"list\"[2].\"email\".");
    ASSERT_EQ(services.searchResults.size(), 2u);
    EXPECT_EQ(services.searchResults[0].email, "a@x");
    EXPECT_FALSE(services.searchResults[1].email);
    EXPECT_FALSE(Logged("The reply lacks")); // the search does not log its failures

    EventSpy friends(services.onGetFriendsListCompleted);
    server.ReplyWith(Ok(R"({"hasError":false,"friends":[{"username":"F","email":"f@x"}]})"));
    services.getFriendsList();
    ASSERT_TRUE(WaitFor(friends));
    EXPECT_TRUE(friends.Last().success);
    ASSERT_EQ(services.resultFriendsList.size(), 1u);
    EXPECT_EQ(services.resultFriendsList[0].username, "F");
    EXPECT_EQ(services.resultFriendsList[0].email, "f@x");
    // An id missing from the element is no failure here; the entry just has no value for it.
    EXPECT_FALSE(services.resultFriendsList[0].id);
}

// Unlike device registration, a second call is not turned away while the first is running. Each
// reply replaces the list, so one entry remains instead of two.
TEST_F(Requests, TwoRequestsOfOneKindBothReport) {
    EventSpy spy(services.onGetLeaderboardListCompleted);
    server.SetHandler([](const HttpsTestServer::Request&) {
        return Ok(R"({"hasError":false,"list":[{"username":"A","avatar":1,"points":1}]})");
    });
    services.getLeaderboard();
    services.getLeaderboard();
    ASSERT_TRUE(WaitFor(spy, 2));
    EXPECT_EQ(spy.Count(), 2);
    EXPECT_EQ(services.leaderBoardItemsList.size(), 1u);
}

} // namespace
} // namespace bf::test
