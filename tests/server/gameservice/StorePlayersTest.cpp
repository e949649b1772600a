#include "server/gameservice/StorePlayers.h"

#include "server/crypto/Tokens.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace bfs {
namespace {

// The game server's view of a real SQLite store: sign-in by session string, and a match that moves
// both players' points and is stored with its shots.
class StorePlayersTest : public testing::Test {
protected:
    static std::unique_ptr<Store> Open(const TempFolder& folder) {
        StoreSettings settings;
        settings.dataFolder = folder.Path().string();
        auto opened = OpenStore(settings);
        if (!opened) {
            ADD_FAILURE() << opened.Detail();
            std::abort();
        }
        return std::move(*opened);
    }

    StorePlayersTest() {
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        ann = *store->CreateAccount({"ann@example.test", "Ann", "hash", 2, true, std::nullopt}, now);
        bo = *store->CreateAccount({"bo@example.test", "Bo", "hash", 4, true, std::nullopt}, now);
        EXPECT_TRUE(
            store->CreateSession({TokenDigest("ANN-SESSION"), ann.id, now, now + std::chrono::hours(1)}));
        EXPECT_TRUE(store->CreateSession(
            {TokenDigest("OLD-SESSION"), ann.id, now - std::chrono::hours(2), now - std::chrono::hours(1)}));
    }

    TempFolder folder;
    std::unique_ptr<Store> store = Open(folder);
    Account ann;
    Account bo;
    std::vector<std::string> log;
    StorePlayers players{*store, [this](std::string_view line) { log.emplace_back(line); }};
};

TEST_F(StorePlayersTest, FindsTheAccountOfALiveSessionOnly) {
    const auto found = players.FindBySession("ANN-SESSION");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, ann.id);
    EXPECT_EQ(found->email, "ann@example.test");
    EXPECT_EQ(found->username, "Ann");
    EXPECT_EQ(found->avatar, 2);
    EXPECT_EQ(found->points, StartingPoints);
    EXPECT_FALSE(found->isBot);
    EXPECT_FALSE(players.FindBySession("OLD-SESSION")) << "expired";
    EXPECT_FALSE(players.FindBySession(TokenDigest("ANN-SESSION"))) << "the digest itself signs nobody in";
    EXPECT_FALSE(players.FindBySession(""));
}

TEST_F(StorePlayersTest, RecordsTheMatchAndBothPlayersPointsTogether) {
    MatchRecord match;
    match.players = {ann.id, bo.id};
    match.pointsBefore = {900, 900}; // what the players had at sign-in: the store knows better
    match.winner = 0;
    match.result = "sunk";
    match.fleets = {"2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",
                    "2 0 0 False 3 1 0 False 4 2 0 False 5 3 0 False"};
    match.shots = {{0, 0, 0, true, false, false, std::chrono::milliseconds(900)},
                   {1, 9, 9, false, false, true, std::chrono::milliseconds(32000)}};
    const auto won = [](const std::array<int, 2>& stored, int) {
        return std::array<int, 2>{stored[0] + 16, stored[1] - 16};
    };
    ASSERT_TRUE(players.RecordMatch(match, won));
    EXPECT_EQ(match.pointsBefore, (std::array<int, 2>{StartingPoints, StartingPoints}));
    EXPECT_EQ(match.pointsAfter, (std::array<int, 2>{1016, 984}));
    EXPECT_EQ(store->FindAccount(ann.id)->points, 1016);
    EXPECT_EQ(store->FindAccount(bo.id)->points, 984);

    // A match with a player who no longer exists writes nothing, not even the other's points.
    ASSERT_TRUE(store->DeleteAccount(bo.id));
    EXPECT_FALSE(players.RecordMatch(match, won));
    EXPECT_EQ(store->FindAccount(ann.id)->points, 1016);
    EXPECT_FALSE(log.empty());
}

} // namespace
} // namespace bfs
