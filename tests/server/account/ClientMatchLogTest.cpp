// The match history and replay requests against the real service, as the client reads them.
#include "ServiceFixture.h"
#include "server/account/MatchHandlers.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

// Puts finished matches straight into the store, then asks for them through the client and checks
// what it parsed, so both the service's answer and the client's reading of it are covered. The
// service is started in the constructor, before a test registers anyone. Signing in replaces the
// client's session, so the account registered last, Ann, is the one whose history and replays are
// requested. The last test leaves the client out and calls the handler itself.
class ClientMatchLog : public ServiceFixture {
protected:
    ClientMatchLog() { StartService(); }

    // The result is dereferenced unchecked, so the account must be registered already and not yet
    // deleted.
    AccountId IdOf(const std::string& name) { return store->FindAccountByUsername(name)->id; }

    // Stores a finished match between two accounts, player 0 shooting first, and answers its id.
    MatchId Record(AccountId first, AccountId second, std::optional<int> winner, const std::string& result,
                   int pointsMoved, std::vector<MatchShot> shots, StoreTime ended) {
        // Seat 0 gains pointsMoved and seat 1 loses it, so a negative number means seat 0 paid.
        // The winner is a seat number, or nullopt for none. A failed store call marks the test as
        // failed but lets it run on with id 0.
        MatchRecord match;
        match.players = {first, second};
        match.fleets = {"2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",
                        "2 9 0 False 3 8 0 False 4 7 0 False 5 6 0 False"};
        match.shots = std::move(shots);
        match.result = result;
        match.winner = winner;
        // These are nominal figures: history shows the change applied to the points an account
        // really has. Ann's second match is recorded as 1000 to 988 but comes back as 1016->1004.
        match.pointsBefore = {1000, 1000};
        match.pointsAfter = {1000 + pointsMoved, 1000 - pointsMoved};
        match.started = ended - 5min;
        match.ended = ended;
        const auto id = store->RecordMatch(match);
        EXPECT_TRUE(id);
        return id ? *id : 0;
    }

    bf::ServicesEventArgs Replay(int id) {
        return Await(services.onGetMatchReplayCompleted, [&] { services.getMatchReplay(id); });
    }

    // A fixed whole second in UTC, so the tests can compare dates as literal text.
    const StoreTime noon = std::chrono::floor<std::chrono::seconds>(
        std::chrono::sys_days{std::chrono::January / 2 / 2027} + 12h);
};

TEST_F(ClientMatchLog, HistoryListsOwnMatchesLatestFirstFromThePlayersSide) {
    RegisterAndSignIn("Bob", "bob@example.com", "long enough");
    RegisterAndSignIn("Cyd", "cyd@example.com", "long enough");
    RegisterAndSignIn("Ann", "ann@example.com", "long enough");
    const auto ann = IdOf("Ann");
    const auto bob = IdOf("Bob");
    const auto cyd = IdOf("Cyd");
    Record(ann, bob, 0, "sunk", 16,
           {{0, 1, 1, true, false, false, 1000ms}, {1, 0, 0, false, false, true, 2000ms}}, noon);
    // Ann sits in the second seat here: outcome and points are hers, not the first seat's.
    Record(bob, ann, 0, "give_up", 12, {{0, 9, 9, false, false, false, 500ms}}, noon + 1h);
    Record(bob, cyd, 1, "timeouts", 10, {}, noon + 2h);
    Record(cyd, ann, std::nullopt, "disconnect", 0, {}, noon + 3h);
    // Deleted after the match is stored: the match must stay in Ann's history, with an empty
    // opponent name.
    store->DeleteAccount(cyd);

    ASSERT_TRUE(Await(services.onGetMatchHistoryCompleted, [&] { services.getMatchHistory(); }).success);
    std::vector<std::string> rows;
    for (const auto& item : services.matchHistory) {
        rows.push_back(item.opponent + " " + item.outcome + " " + item.ending + " " +
                       std::to_string(item.pointsBefore) + "->" + std::to_string(item.pointsAfter) + " " +
                       std::to_string(item.shots) + " " + item.date);
    }
    // The first row begins with a space because its opponent is empty. The shot count covers both
    // seats: the sunk match had one shot from each, hence 2.
    const std::vector<std::string> expected = {
        " none disconnect 1004->1004 0 2027-01-02T15:00:00Z",
        "Bob lost give_up 1016->1004 1 2027-01-02T13:00:00Z",
        "Bob won sunk 1000->1016 2 2027-01-02T12:00:00Z",
    };
    // Points as the store moved them, match after match.
    EXPECT_EQ(rows, expected) << "Bob's match with Cyd is not Ann's; a deleted opponent has no name";
}

TEST_F(ClientMatchLog, HistoryHoldsTheLatestFifty) {
    RegisterAndSignIn("Bob", "bob@example.com", "long enough");
    RegisterAndSignIn("Ann", "ann@example.com", "long enough");
    const auto ann = IdOf("Ann");
    const auto bob = IdOf("Bob");
    // Two more than the list holds, one minute apart. With a length of 50, k runs from 0 to 51, so
    // the newest is 12:51 and the two oldest, 12:00 and 12:01, drop out, leaving 12:02 last. The
    // literal dates below depend on that length.
    for (int k = 0; k < MatchHandlers::HistoryLength + 2; ++k) {
        Record(ann, bob, 0, "sunk", 1, {}, noon + k * 1min);
    }
    ASSERT_TRUE(Await(services.onGetMatchHistoryCompleted, [&] { services.getMatchHistory(); }).success);
    ASSERT_EQ(services.matchHistory.size(), static_cast<std::size_t>(MatchHandlers::HistoryLength));
    EXPECT_EQ(services.matchHistory.front().date, "2027-01-02T12:51:00Z");
    EXPECT_EQ(services.matchHistory.back().date, "2027-01-02T12:02:00Z");
}

TEST_F(ClientMatchLog, ReplayGivesBothFleetsAndEveryShotOfOwnMatchesOnly) {
    RegisterAndSignIn("Cyd", "cyd@example.com", "long enough");
    RegisterAndSignIn("Bob", "bob@example.com", "long enough");
    RegisterAndSignIn("Ann", "ann@example.com", "long enough");
    const auto ann = IdOf("Ann");
    const auto bob = IdOf("Bob");
    const auto cyd = IdOf("Cyd");
    // Ann is in seat 1 and wins; moving -16 from seat 0's side takes her from 1000 to 1016.
    const auto own = Record(bob, ann, 1, "sunk", -16,
                            {{0, 3, 4, false, false, false, 1500ms},
                             {1, 0, 0, true, false, false, 4200ms},
                             {1, 1, 0, true, true, true, 9000ms}},
                            noon);
    const auto others = Record(bob, cyd, 0, "sunk", 10, {}, noon);

    ASSERT_TRUE(Replay(static_cast<int>(own)).success);
    ASSERT_TRUE(services.matchReplay);
    // A reference into the client's current replay: it must not be used after the refused requests
    // below, which clear that replay.
    const auto& replay = *services.matchReplay;
    EXPECT_EQ(replay.summary.opponent, "Bob");
    EXPECT_EQ(replay.summary.outcome, "won");
    EXPECT_EQ(replay.summary.pointsAfter, 1016);
    EXPECT_EQ(replay.myFleet, "2 9 0 False 3 8 0 False 4 7 0 False 5 6 0 False") << "Ann's own fleet, seat 1";
    EXPECT_EQ(replay.opponentFleet, "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True");
    ASSERT_EQ(replay.shots.size(), 3u);
    // Ownership is told from the reader's side: seat 0 fired this shot, and Ann holds seat 1.
    EXPECT_FALSE(replay.shots[0].mine);
    EXPECT_EQ(replay.shots[0].x, 3);
    EXPECT_EQ(replay.shots[0].y, 4);
    EXPECT_EQ(replay.shots[0].ms, 1500);
    EXPECT_TRUE(replay.shots[2].mine);
    EXPECT_TRUE(replay.shots[2].sunk);
    EXPECT_TRUE(replay.shots[2].automatic);

    // A match Ann did not play, an id beyond those recorded, zero and a negative all get the same
    // text, so the answer does not reveal whether a match exists.
    for (const int id : {static_cast<int>(others), static_cast<int>(others + 100), 0, -1}) {
        const auto refused = Replay(id);
        EXPECT_FALSE(refused.success) << id;
        EXPECT_EQ(refused.error, std::string(MatchHandlers::NotYoursText)) << id;
        EXPECT_FALSE(services.matchReplay) << "a refusal leaves no earlier replay behind";
    }
}

// The client's call takes an int and could not send such text, so the handler is called directly
// with hand-made fields.
TEST_F(ClientMatchLog, ReplayRefusesIdsThatAreNoNumber) {
    RegisterAndSignIn("Ann", "ann@example.com", "long enough");
    SessionKeeper sessions(*store, 1h);
    MatchHandlers handlers(*store, sessions);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto session = sessions.Issue(IdOf("Ann"), now);
    // Trailing text, a leading space, a sign, a hex prefix, a number too large for 64 bits, SQL
    // and nothing at all: an id has to be plain digits that fit.
    for (const std::string id : {"1x", " 1", "+1", "0x1", "99999999999999999999", "1' OR 1=1", ""}) {
        RequestFields fields({{"username", "ann"}, {"session", session}, {"match", id}});
        EXPECT_THROW(handlers.Replay(fields, Caller{"127.0.0.1", now, {}, {}}), Refusal) << id;
    }
}

} // namespace
} // namespace bfs::test
