/*
 * Tests four small rules in isolation: how points move after a match, who is paired with whom, how
 * often an event may happen, and which client version is older. Queue and limiter take the time as
 * an argument, so the tests step through exact moments without waiting.
 */
#include "server/game/ClientVersion.h"
#include "server/game/EloRating.h"
#include "server/game/MatchQueue.h"
#include "server/game/RateLimiter.h"

#include <gtest/gtest.h>

namespace bfs {
namespace {

using namespace std::chrono_literals;

TEST(EloRatingTest, MovesPointsByTheSurpriseOfTheResultWithinTheBounds) {
    const EloRating rating({.k = 32, .floor = 500, .ceiling = 2800});
    struct Case {
        int winner, loser, winnerAfter, loserAfter;
    } cases[] = {
        {1000, 1000, 1016, 984},  // even: half of K
        {1400, 1000, 1403, 997},  // the favourite wins: little moves
        {1000, 1400, 1029, 1371}, // the outsider wins: much moves
        {2000, 500, 2001, 500},   // at least one point, and never below the floor
        {2795, 2795, 2800, 2779}, // never above the ceiling
    };
    for (const auto& c : cases) {
        // At 1400 against 1000 the favourite is expected to win about 0.91 of the time, so the
        // gain is 32 * 0.09, rounded to 3; the upset pays 32 * 0.91, rounded to 29.
        const auto result = rating.Rate(c.winner, c.loser);
        EXPECT_EQ(result.winnerPoints, c.winnerAfter) << c.winner << " beat " << c.loser;
        EXPECT_EQ(result.loserPoints, c.loserAfter) << c.winner << " beat " << c.loser;
    }
}

TEST(MatchQueueTest, PairsClosePointsAtOnceAndFarPointsOnceTheWindowHasWidened) {
    MatchQueue queue({.initialWindow = 100, .widenPerSecond = 50, .maxWindow = 1000, .botDelay = 2s});
    queue.Add(1, 1000, false, 0ms);
    queue.Add(2, 1400, false, 0ms);
    queue.Add(3, 1080, false, 500ms);
    auto pairs = queue.TakePairs(500ms);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, 1u);
    EXPECT_EQ(pairs[0].second, 3u);

    queue.Add(4, 1000, false, 1000ms);
    // Player 2 waits for a 400-point window: 6 seconds.
    EXPECT_TRUE(queue.TakePairs(5999ms).empty());
    // The window is 100 + 50 * 6 = 400, exactly the gap between 1400 and 1000. Player 4 has waited
    // 5 seconds and reaches 350, so the longer wait of the two is enough.
    pairs = queue.TakePairs(6000ms);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, 2u);
    EXPECT_EQ(pairs[0].second, 4u);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(queue.Window(100s), 1000);
}

TEST(MatchQueueTest, ComputerOpponentsOnlyMeetPeopleWhoWaitedPastTheBotDelay) {
    MatchQueue queue({.initialWindow = 100, .widenPerSecond = 0, .maxWindow = 100, .botDelay = 2s});
    queue.Add(1, 1000, false, 0ms);
    EXPECT_EQ(queue.PeopleWaitingForBots(1999ms), 0);
    EXPECT_EQ(queue.PeopleWaitingForBots(2000ms), 1);
    queue.Add(10, 2500, true, 2000ms);
    queue.Add(11, 1000, true, 2000ms);
    EXPECT_EQ(queue.PeopleWaitingForBots(2000ms), 0);
    EXPECT_TRUE(queue.TakePairs(1999ms).empty()); // too early for a bot, and bots never pair together
    const auto pairs = queue.TakePairs(2000ms);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, 1u);
    // Bot 10 joined first, but its 2500 points are 1500 away, while bot 11 has exactly the
    // person's points. Bot 10 stays queued, as its removal below shows.
    EXPECT_EQ(pairs[0].second, 11u);
    EXPECT_TRUE(queue.Remove(10));
    EXPECT_FALSE(queue.Remove(10));
}

TEST(RateLimiterTest, AllowsABurstThenOneEventPerInterval) {
    RateLimiter limiter(3, 1000ms);
    EXPECT_TRUE(limiter.Allow(0ms));
    EXPECT_TRUE(limiter.Allow(0ms));
    EXPECT_TRUE(limiter.Allow(10ms));
    EXPECT_FALSE(limiter.Allow(999ms));
    EXPECT_TRUE(limiter.Allow(1000ms));
    EXPECT_FALSE(limiter.Allow(1500ms));
    // The long pause refills the allowance to the burst of 3 and no further, so the fourth event
    // at this moment is refused.
    EXPECT_TRUE(limiter.Allow(10000ms));
    EXPECT_TRUE(limiter.Allow(10000ms));
    EXPECT_TRUE(limiter.Allow(10000ms));
    EXPECT_FALSE(limiter.Allow(10000ms));
}

TEST(ClientVersionTest, ComparesNumberByNumber) {
    // As text, 2.10 would sort before 2.7.1; as numbers, 10 is above 7.
    EXPECT_LT(ClientVersion::Compare("2.7.1", "2.10"), 0);
    EXPECT_EQ(ClientVersion::Compare("2.7", "2.7.0"), 0);
    EXPECT_GT(ClientVersion::Compare("3", "2.99.99"), 0);
    EXPECT_LT(ClientVersion::Compare("beta", "0.1"), 0);
}

} // namespace
} // namespace bfs
