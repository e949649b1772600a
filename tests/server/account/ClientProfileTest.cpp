// The client's profile, password, friends and leaderboard requests against the real service, and
// the sessions they are accepted with.
#include "ServiceFixture.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"
#include "server/account/SignInHandlers.h"
#include "server/crypto/Tokens.h"

namespace bfs::test {
namespace {

// Drives the client's account requests against a running service and compares what the client
// holds afterwards with the store. Players who are merely listed or befriended are written into
// the store directly, while those who must sign in go through registration, which leaves the
// client holding their address and session. Later requests are sent with whatever address and
// session the client holds at that moment, so the order of sign-ins decides who is asking, and
// some tests overwrite both by hand. The last test builds the sign-in handlers itself to choose
// the caller's address and clock.
class ClientProfile : public ServiceFixture {
protected:
    ClientProfile() { StartService(); }

    // Registers an account directly in the store with the points given.
    void AddPlayer(const std::string& name, int points) {
        // No password is set, so these players are there to be found and listed, not to sign in.
        // The ASSERT checks here end this helper alone; the calling test goes on.
        NewAccount account;
        account.email = name + "@example.com";
        account.username = name;
        account.activated = true;
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        const auto created = store->CreateAccount(account, now);
        ASSERT_TRUE(created);
        // Points move only with a match; a bot (left out of the listings) takes the other seat.
        const auto bots = store->EnsureBots(1, now);
        ASSERT_TRUE(bots);
        const auto& bot = bots->front();
        MatchRecord match;
        match.players = {created->id, bot.id};
        // The difference is what moves the account: from a start of 1000, asking for 1500 adds 500
        // and asking for 900 takes 100. The bot's points are the same before and after, so
        // repeated calls do not shift them.
        match.pointsBefore = {StartingPoints, bot.points};
        match.pointsAfter = {points, bot.points};
        match.result = "test";
        match.started = match.ended = now;
        ASSERT_TRUE(store->RecordMatch(match));
    }

    // Drops the error text; tests that check the wording call Await themselves.
    bool Succeeds(bf::Services::CompletionEvent& event, const std::function<void()>& start) {
        const auto result = Await(event, start);
        return result.success;
    }
};

TEST_F(ClientProfile, AvatarLeaderboardSearchAndFriendsAsTheClientReadsThem) {
    AddPlayer("Cy", 1500);
    AddPlayer("Dee", 1500);
    AddPlayer("Eve", 900);
    RegisterAndSignIn("Ann", "ann@example.com", "long enough");

    EXPECT_TRUE(Succeeds(services.onSetAvatarCompleted, [&] { services.setAvatar(4); }));
    // Registered as "Ann" and looked up as "ann": names are found whatever their case.
    EXPECT_EQ(store->FindAccountByUsername("ann")->avatar, 4);
    EXPECT_FALSE(Succeeds(services.onSetAvatarCompleted, [&] { services.setAvatar(-1); }));
    EXPECT_FALSE(Succeeds(services.onSetAvatarCompleted, [&] { services.setAvatar(100000); }));

    ASSERT_TRUE(Succeeds(services.onGetLeaderboardListCompleted, [&] { services.getLeaderboard(); }));
    std::vector<std::pair<std::string, int>> rows;
    for (const auto& item : services.leaderBoardItemsList) {
        rows.emplace_back(*item.username, item.points);
    }
    // Ties keep the older account first.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{
                        {"Cy", 1500}, {"Dee", 1500}, {"Ann", 1000}, {"Eve", 900}}));

    // Every address here contains an "e" in its domain, so finding just Dee and Eve also shows
    // that the search goes by name and does not match addresses.
    ASSERT_TRUE(Succeeds(services.onSearchCompleted, [&] { services.searchFriend("e"); }));
    std::vector<std::string> found;
    for (const auto& item : services.searchResults) {
        found.push_back(*item.username);
        EXPECT_EQ(item.email, item.username) << "another user's address is not shown";
    }
    EXPECT_EQ(found, (std::vector<std::string>{"Dee", "Eve"}));
    ASSERT_TRUE(Succeeds(services.onSearchCompleted, [&] { services.searchFriend("%"); }));
    EXPECT_TRUE(services.searchResults.empty()) << "a LIKE wildcard matches only itself";

    ASSERT_TRUE(Succeeds(services.onAddFriendCompleted, [&] { services.addFriend("cy@example.com"); }));
    ASSERT_TRUE(Succeeds(services.onAddFriendCompleted, [&] { services.addFriend("EVE"); }));
    EXPECT_FALSE(Succeeds(services.onAddFriendCompleted, [&] { services.addFriend("nobody@example.com"); }));
    EXPECT_FALSE(Succeeds(services.onAddFriendCompleted, [&] { services.addFriend("ann@example.com"); }));
    ASSERT_TRUE(Succeeds(services.onGetFriendsListCompleted, [&] { services.getFriendsList(); }));
    ASSERT_EQ(services.resultFriendsList.size(), 2u);
    EXPECT_EQ(services.resultFriendsList[0].username, "Cy");

    // A sign-in's friends carry id and avatar as decimal text, which the client insists on.
    ASSERT_TRUE(Succeeds(services.onLogin, [&] { services.login("ann", "long enough"); }));
    // Still two after a second load: the sign-in replaces the list instead of adding to it.
    ASSERT_EQ(services.resultFriendsList.size(), 2u);
    EXPECT_EQ(services.resultFriendsList[1].username, "Eve");
    EXPECT_EQ(services.resultFriendsList[1].points, 900);
    EXPECT_EQ(services.myAvatar, 4);

    ASSERT_TRUE(Succeeds(services.onRemoveFriendCompleted, [&] { services.removeFriend("cy@example.com"); }));
    // The second removal is refused because Cy is no longer a friend.
    EXPECT_FALSE(
        Succeeds(services.onRemoveFriendCompleted, [&] { services.removeFriend("cy@example.com"); }));
    ASSERT_TRUE(Succeeds(services.onGetFriendsListCompleted, [&] { services.getFriendsList(); }));
    ASSERT_EQ(services.resultFriendsList.size(), 1u);
}

TEST_F(ClientProfile, RequestsNeedALiveSessionOfTheNamedAccount) {
    RegisterAndSignIn("Bob", "bob@example.com", "long enough");
    // Copied now, because registering Cyd replaces the session the client holds.
    const auto session = *services.sessionString;
    RegisterAndSignIn("Cyd", "cyd@example.com", "long enough");
    const auto other = *services.sessionString;

    struct Case {
        const char* why;
        std::string email;
        std::string session;
        bool accepted;
    };
    // A session counts only together with an address or name of the account it was issued to. The
    // third row pairs Cyd's live session with Bob's address, and the last one leaves the account
    // unnamed.
    const std::vector<Case> cases = {
        {"own address", "cyd@example.com", other, true},
        {"own name, other case", "CYD", other, true},
        {"another account's address", "bob@example.com", other, false},
        {"made-up session", "cyd@example.com", std::string(64, 'a'), false},
        {"empty session", "cyd@example.com", "", false},
        {"SQL in the session", "cyd@example.com", "' OR '1'='1", false},
        {"no address", "", other, false},
    };
    for (const auto& c : cases) {
        // The client sends these two fields with its requests, so setting them is enough to pose
        // as each case.
        services.email = c.email;
        services.sessionString = c.session;
        const auto result = Await(services.onGetLeaderboardListCompleted, [&] { services.getLeaderboard(); });
        EXPECT_EQ(result.success, c.accepted) << c.why << ": " << result.error.value_or("");
    }

    // Deleting an account ends its sessions.
    services.email = "bob@example.com";
    services.sessionString = session;
    // The client reports a finished account deletion through the password reset event, so that is
    // the one to wait for.
    ASSERT_TRUE(Succeeds(services.onRequestPasswordResetCompleted, [&] { services.requestDeleteAccount(); }));
    EXPECT_FALSE(Succeeds(services.onGetLeaderboardListCompleted, [&] { services.getLeaderboard(); }));
    // The old session must fail as a sign-in token as well as in an ordinary request, and the
    // password must fail too.
    EXPECT_FALSE(Succeeds(services.onLogin, [&] { services.loginViaToken(session); }));
    EXPECT_FALSE(Succeeds(services.onLogin, [&] { services.login("bob", "long enough"); }));
    EXPECT_FALSE(store->FindAccountByUsername("bob"));
}

TEST_F(ClientProfile, PasswordChangeShowsItsRefusalsAndEndsOtherSessions) {
    RegisterAndSignIn("Dina", "dina@example.com", "first password");
    // Registration and the sign-in below give two separate sessions of one account, standing for
    // two devices. The client holds the second when it changes the password, so that is the
    // session that must survive.
    const auto otherDevice = *services.sessionString;
    ASSERT_TRUE(Succeeds(services.onLogin, [&] { services.login("dina@example.com", "first password"); }));
    const auto thisDevice = *services.sessionString;

    const auto wrong = Await(services.onChangePasswordComplete,
                             [&] { services.changePassword("wrong one", "second password"); });
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.error, "The current password is wrong.");
    // The current password is right here, so the refusal comes from the new one: "short" has 5
    // characters and 8 are needed.
    const auto weak =
        Await(services.onChangePasswordComplete, [&] { services.changePassword("first password", "short"); });
    EXPECT_EQ(weak.error, "The new password must be at least 8 characters long.");

    ASSERT_TRUE(Succeeds(services.onChangePasswordComplete,
                         [&] { services.changePassword("first password", "second password"); }));
    EXPECT_FALSE(Succeeds(services.onLogin, [&] { services.loginViaToken(otherDevice); })) << "other device";
    EXPECT_FALSE(Succeeds(services.onLogin, [&] { services.login("dina", "first password"); }));
    EXPECT_TRUE(Succeeds(services.onLogin, [&] { services.loginViaToken(thisDevice); })) << "this device";
    EXPECT_TRUE(Succeeds(services.onLogin, [&] { services.login("dina", "second password"); }));
}

TEST_F(ClientProfile, FailedSignInsBackOffPerAccount) {
    settings.accountBackoff = SignInBackoff::Rules{2, std::chrono::seconds(300), std::chrono::seconds(900)};
    // The fixture has already started a service with the earlier settings, so it is dropped and a
    // new one started for the changed rules to apply.
    service.reset();
    StartService();
    RegisterAndSignIn("Flo", "flo@example.com", "right password");
    // Two failures are free and the third starts a wait, so the next attempt is held.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Succeeds(services.onLogin, [&] { services.login("flo", "wrong password"); }));
    }
    const auto held = Await(services.onLogin, [&] { services.login("flo", "right password"); });
    EXPECT_FALSE(held.success) << "the right password waits out the back-off too";
    // Finding the text at position 0 is a starts-with check; the number of seconds is left open
    // because the service runs on real time.
    EXPECT_EQ(held.error.value_or("").rfind("Too many failed sign-ins. Try again in ", 0), 0u)
        << held.error.value_or("");
}

// Guesses at Flo's password lock only the address they come from: Flo, elsewhere, still signs in
// with her password, which is checked; the guesses of every address together only slow her answer.
TEST_F(ClientProfile, AStrangersGuessesLockOnlyTheirAddressAndOnlySlowTheOwner) {
    RegisterAndSignIn("Flo", "flo@example.com", "right password");
    // A copy, so that the running service keeps its own rules; it and the handlers below share
    // only the store, where Flo was registered.
    AccountSettings rules = settings;
    rules.accountBackoff = SignInBackoff::Rules{2, std::chrono::seconds(300), std::chrono::seconds(900)};
    std::vector<std::chrono::milliseconds> pauses;
    // Records the pause instead of sleeping, so the test can check its length without waiting for
    // it.
    rules.slowDown = [&](std::chrono::milliseconds pause) { pauses.push_back(pause); };
    PasswordHasher hasher(PasswordHasher::Cost::Lightest(), 1);
    SessionKeeper sessions(*store, std::chrono::hours(1));
    IdentityProviders providers(rules.providers);
    SignInHandlers handlers(*store, rules, hasher, sessions, providers);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // The back-off clock stands still for all attempts, so waits never run down between them and
    // the texts can name exact seconds.
    const auto start = SignInBackoff::Clock::time_point{} + std::chrono::hours(1);
    // Gives "ok" or the text of the refusal; any other exception escapes and fails the test.
    const auto attempt = [&](const std::string& address, const std::string& password) -> std::string {
        const RequestFields fields(
            std::multimap<std::string, std::string>{{"email", "flo"}, {"password", password}});
        try {
            handlers.Login(fields, Caller{address, now, start, {}});
            return "ok";
        } catch (const Refusal& refusal) {
            return refusal.what();
        }
    };
    const std::string wrong = "Wrong username, email address or password.";
    const std::string locked = "Too many failed sign-ins. Try again in 1 seconds.";

    // With two free failures the third one starts a wait of 1 second, but is itself still answered
    // as a wrong password.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attempt("203.0.113.9", "guess"), wrong);
    }
    EXPECT_EQ(attempt("203.0.113.9", "right password"), locked) << "the guesser's own address waits";
    EXPECT_TRUE(pauses.empty()) << "a locked attempt is refused at once";
    EXPECT_EQ(attempt("198.51.100.1", "right password"), "ok") << "the owner elsewhere is not locked out";
    // Three failures on the account make a pause of 1 second. The locked attempt did not count: a
    // fourth failure would have doubled it to 2.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)})
        << "but her answer waited for the account's failures";
    EXPECT_EQ(attempt("198.51.100.1", "right password"), "ok");
    EXPECT_EQ(pauses.size(), 1u) << "her success cleared the account's count";

    // One guess from each of many addresses: none is locked, and the owner's answer waits at most
    // the longest slowdown.
    for (int i = 0; i < 12; ++i) {
        // One failure per address stays within the two free ones, while the account gathers 12.
        // Ten of those are past the free ones, so doubling from 1 second would reach 512, well
        // into what the limits cut off.
        EXPECT_EQ(attempt("192.0.2." + std::to_string(i), "guess"), wrong) << i;
    }
    // Guesses can be slowed too, so earlier pauses are dropped to leave the owner's alone in the
    // list.
    pauses.clear();
    EXPECT_EQ(attempt("198.51.100.1", "right password"), "ok");
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{rules.accountSlowdownMax});
}

} // namespace
} // namespace bfs::test
