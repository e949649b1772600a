#include "server/game/MatchQueue.h"
#include "server/game/RematchTable.h"

#include <gtest/gtest.h>

namespace bfs {
namespace {

using namespace std::chrono_literals;

MatchQueue::Ties Person(std::int64_t account, std::vector<std::int64_t> friends = {}) {
    MatchQueue::Ties ties;
    ties.account = account;
    ties.friends = std::move(friends);
    return ties;
}

MatchQueue::Ties Rematching(std::int64_t account, std::int64_t partner, GameTime until) {
    auto ties = Person(account);
    ties.rematchWith = partner;
    ties.rematchUntil = until;
    return ties;
}

TEST(QueueTiesTest, FriendsAreTakenBeforeCloserStrangersButOnlyWithinTheWindow) {
    struct Case {
        const char* what;
        int friendPoints;
        bool friendListed; // Ann lists the friend; otherwise the friend lists Ann
        MatchQueue::Ticket partnerOfAnn;
    } cases[] = {
        {"Ann's friend, farther than the stranger", 1090, true, 3},
        {"a player who lists Ann", 1090, false, 3},
        {"a friend outside Ann's window", 1200, true, 2},
    };
    for (const auto& c : cases) {
        MatchQueue queue({});
        queue.Add(1, 1000, false, 0ms,
                  Person(1, c.friendListed ? std::vector<std::int64_t>{3} : std::vector<std::int64_t>{}));
        queue.Add(2, 1005, false, 0ms, Person(2));
        queue.Add(3, c.friendPoints, false, 0ms,
                  Person(3, c.friendListed ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{1}));
        const auto pairs = queue.TakePairs(0ms);
        ASSERT_FALSE(pairs.empty()) << c.what;
        EXPECT_EQ(pairs[0].first, 1u) << c.what;
        EXPECT_EQ(pairs[0].second, c.partnerOfAnn) << c.what;
    }
}

TEST(QueueTiesTest, LastOpponentsMeetAgainFirstAndTheFirstBackWaitsOnlyUntilTheWindowEnds) {
    MatchQueue queue({});
    // Ann is back first; a stranger with her very points would do, but she waits for Bo.
    queue.Add(1, 1016, false, 1000ms, Rematching(1, 2, 15000ms));
    queue.Add(3, 1016, false, 1000ms, Person(3));
    EXPECT_TRUE(queue.TakePairs(2000ms).empty());
    EXPECT_EQ(queue.PeopleWaitingForBots(5000ms), 1) << "the stranger may get a bot; Ann is held";
    // Bo comes back far off in points: they meet anyway, before the stranger.
    queue.Add(2, 1600, false, 6000ms, Rematching(2, 1, 15000ms));
    auto pairs = queue.TakePairs(6000ms);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, 1u);
    EXPECT_EQ(pairs[0].second, 2u);

    // Not met: Cy waits for Di, who does not come; the search goes on as usual when the window ends.
    queue.Add(4, 1000, false, 7000ms, Rematching(4, 5, 15000ms));
    EXPECT_TRUE(queue.TakePairs(14999ms).empty());
    pairs = queue.TakePairs(15000ms);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, 3u);
    EXPECT_EQ(pairs[0].second, 4u);
}

TEST(QueueTiesTest, AWaitForAnOpponentWhoWentIntoAnotherMatchEnds) {
    MatchQueue queue({});
    queue.Add(1, 1000, false, 0ms, Rematching(1, 2, 15000ms));
    queue.Add(3, 1000, false, 0ms, Person(3));
    EXPECT_TRUE(queue.TakePairs(1000ms).empty());
    queue.ForgetRematchWith(2);
    EXPECT_EQ(queue.TakePairs(1000ms).size(), 1u);
}

TEST(QueueTiesTest, TheRematchTableOffersTheLastOpponentForTheWindowOnly) {
    RematchTable table(15000ms);
    table.MatchEnded(1, 2, 1000ms);
    ASSERT_TRUE(table.For(1, 15999ms));
    EXPECT_EQ(table.For(1, 15999ms)->partner, 2);
    EXPECT_EQ(table.For(2, 1000ms)->partner, 1);
    EXPECT_FALSE(table.For(1, 16000ms));
    // A later match replaces the offer and outlives the first one's expiry.
    table.MatchEnded(1, 3, 10000ms);
    table.MatchEnded(4, 5, 17000ms);
    EXPECT_EQ(table.For(1, 20000ms)->partner, 3);
    EXPECT_FALSE(table.For(2, 20000ms));
    table.Forget(3);
    EXPECT_FALSE(table.For(1, 20000ms)) << "forgetting one side forgets the pair";
    EXPECT_EQ(table.Size(), 2u);
}

} // namespace
} // namespace bfs
