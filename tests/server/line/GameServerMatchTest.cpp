#include "server/line/ServerMatchFixture.h"

#include "common/GameValidator.h"
#include "server/game/Fleet.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

namespace bfs::test {
namespace {

class GameServerMatch : public ServerMatchFixture, public testing::WithParamInterface<std::uint32_t> {
protected:
    GameServerMatch() : ServerMatchFixture(GetParam()) {}
};

// Ann sinks Bo's whole fleet while Bo misses; whoever shoots first, the match runs to its result.
TEST_P(GameServerMatch, AWholeMatchRunsFromTheSearchToStoredPoints) {
    FindMatch();
    PlaceBoth();
    // Bo's illegal fleet was replaced by a legal one, and the scene shows Ann's fleet as fixed.
    std::vector<std::string_view> fields;
    std::istringstream in(boPlaced.substr(7));
    std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
    fields.assign(words.begin(), words.end());
    EXPECT_TRUE(Fleet::FromFields(fields)) << boPlaced;
    EXPECT_TRUE(bf::GameValidator::ValidateBoatPlacement(match->board.gameBoard.GetBoats()));

    const bool annFirst = AnnsTurn() || (!bo->myTurn && StepUntil([&] { return AnnsTurn(); }));
    EXPECT_EQ(bo->myTurn, !annFirst);
    EXPECT_EQ(annFirst, GetParam() == 1u) << "the seeds were chosen for one order each";
    const auto targets = BoCells();
    ASSERT_EQ(targets.size(), 14u);
    std::size_t next = 0;
    int boMisses = 0;
    while (next < targets.size()) {
        if (bo->myTurn) {
            // Bo misses along the bottom row of Ann's board or wherever he has not shot.
            const int cell = 99 - boMisses++;
            bo->manager->Shoot(cell % 10, cell / 10);
            ASSERT_FALSE(bo->WaitFor("shot mine").empty());
            continue;
        }
        ASSERT_TRUE(StepUntil([&] { return AnnsTurn(); })) << "shot " << next;
        const int x = targets[next].first;
        const int y = targets[next++].second;
        Tap(Cell(x, y));
        ASSERT_TRUE(StepUntil([&] { return !Square(x, y).ButtonObject->ActiveSelf(); }));
        EXPECT_TRUE(Square(x, y).ShotSucceed->ActiveSelf());
        if (next < targets.size()) {
            ASSERT_FALSE(bo->WaitFor("shot theirs").empty());
        }
    }
    // Every one of Bo's ships was revealed on Ann's grid where it lay.
    for (int size = 2; size <= 5; ++size) {
        EXPECT_TRUE(match->board.revealedShips[static_cast<std::size_t>(size - 2)]->ActiveSelf()) << size;
    }
    EXPECT_TRUE(Played("ship_sink"));

    ASSERT_TRUE(StepUntil([&] { return match->endGameScreen.Object().ActiveSelf(); }));
    EXPECT_TRUE(match->victoryTitle.ActiveSelf());
    const int annAfter = game.store.PointsOf(1);
    const int boAfter = game.store.PointsOf(2);
    EXPECT_GT(annAfter, 1090);
    EXPECT_EQ(1090 - annAfter, boAfter - 1234);
    EXPECT_EQ(services->myPoints, annAfter);
    EXPECT_EQ(bo->WaitFor("result"),
              "result lost 1234 " + std::to_string(boAfter) + " 1090 " + std::to_string(annAfter));
    const auto records = game.store.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, "sunk");
    EXPECT_EQ(records[0].shots.size(), 14u + static_cast<std::size_t>(boMisses));
    EXPECT_EQ(records[0].fleets[1], boPlaced.substr(7));
    EXPECT_EQ(records[0].shots.front().shooter, annFirst ? 0 : 1);
}

// Two seeds: with the first Ann shoots first, with the second Bo does.
INSTANTIATE_TEST_SUITE_P(BothShootingOrders, GameServerMatch, testing::Values(1u, 3u));

class GameServerMatchFlow : public ServerMatchFixture {};

TEST_F(GameServerMatchFlow, NobodyPlacingInTimeGetsARandomFleetAndShootingStarts) {
    FindMatch();
    // Placement ends the client's pause, its placement time and the grace after "MATCH_FOUND".
    game.Advance(3s + 60s);
    engine.Step();
    EXPECT_TRUE(match->readyButton.Object().ActiveSelf());
    game.Advance(1s);
    ASSERT_TRUE(StepUntil([&] { return !match->readyButton.Object().ActiveSelf(); }));
    EXPECT_TRUE(bf::GameValidator::ValidateBoatPlacement(match->board.gameBoard.GetBoats()));
    EXPECT_FALSE(bo->WaitFor("placed").empty());
    EXPECT_FALSE(bo->WaitFor("starts").empty());
    EXPECT_TRUE(StepUntil([&] { return match->board.shootingGrid.ActiveInHierarchy(); }));
}

TEST_F(GameServerMatchFlow, APlayerWhoLetsThreeTurnsInARowRunOutLoses) {
    FindMatch();
    PlaceBoth();
    // Ann never shoots; each time her turn runs out the server shoots for her.
    int boShots = 0;
    for (int timeouts = 0; timeouts < 3;) {
        if (bo->myTurn) {
            bo->manager->Shoot(boShots % 10, boShots / 10);
            ++boShots;
            ASSERT_FALSE(bo->WaitFor("shot mine").empty());
            continue;
        }
        ASSERT_TRUE(StepUntil([&] { return AnnsTurn(); }));
        game.Advance(31s);
        ++timeouts;
        if (timeouts < 3) {
            ASSERT_FALSE(bo->WaitFor("shot theirs").empty()) << "the automatic shot, " << timeouts;
        }
    }
    EXPECT_EQ(bo->WaitFor("result").substr(0, 10), "result won");
    ASSERT_TRUE(StepUntil([&] { return match->endGameScreen.Object().ActiveSelf(); }));
    EXPECT_TRUE(match->defeatTitle.ActiveSelf());
    EXPECT_EQ(game.store.Records().at(0).result, "timeouts");
    // Ann's grid shows the two automatic shots as hers.
    EXPECT_EQ(game.store.Records().at(0).shots.size(), static_cast<std::size_t>(boShots + 2));
}

// When Ann's time runs out the server shoots for her: her grid is blocked for Bo's turn, so a tap
// then sends nothing, and her next turn's shot is the one the server takes.
TEST_F(GameServerMatchFlow, AfterTheAutomaticShotTheGridIsBlockedForTheOpponentsTurn) {
    FindMatch();
    PlaceBoth();
    if (bo->myTurn) {
        bo->manager->Shoot(0, 0);
        ASSERT_FALSE(bo->WaitFor("shot mine").empty());
    }
    ASSERT_TRUE(StepUntil([&] { return AnnsTurn(); }));
    game.Advance(31s);
    ASSERT_FALSE(bo->WaitFor("shot theirs").empty());
    const auto shotCells = [&] {
        int shot = 0;
        for (int cell = 0; cell < 100; ++cell) {
            shot += Square(cell % 10, cell / 10).ButtonObject->ActiveSelf() ? 0 : 1;
        }
        return shot;
    };
    ASSERT_TRUE(StepUntil([&] { return shotCells() == 1; })) << "Ann's grid shows the automatic shot";
    EXPECT_TRUE(Blocked()) << "Bo's turn leaves Ann's grid open";
    // Two cells nobody has shot at: the automatic shot took a random one.
    std::vector<std::pair<int, int>> open;
    for (int cell = 99; open.size() < 2; --cell) {
        if (Square(cell % 10, cell / 10).ButtonObject->ActiveSelf()) {
            open.emplace_back(cell % 10, cell / 10);
        }
    }
    const auto [blockedX, blockedY] = open[0];
    // Plain names: a lambda below uses them, and clang 14 cannot capture a structured binding.
    const int shotX = open[1].first;
    const int shotY = open[1].second;
    Tap(Cell(blockedX, blockedY));

    bo->manager->Shoot(1, 0);
    ASSERT_FALSE(bo->WaitFor("shot mine").empty());
    ASSERT_TRUE(StepUntil([&] { return AnnsTurn(); }));
    Tap(Cell(shotX, shotY));
    ASSERT_TRUE(StepUntil([&] { return !Square(shotX, shotY).ButtonObject->ActiveSelf(); }));
    EXPECT_TRUE(Square(blockedX, blockedY).ButtonObject->ActiveSelf()) << "the tap in Bo's turn was a shot";
    EXPECT_FALSE(game.Logged("out of turn"));
}

TEST_F(GameServerMatchFlow, GivingUpEndsTheMatchForTheOpponentWithPoints) {
    FindMatch();
    PlaceBoth();
    // Each fires a shot first: a match given up before that moves no points.
    for (int shots = 0; shots < 2; ++shots) {
        if (bo->myTurn) {
            bo->manager->Shoot(9, 9);
            ASSERT_FALSE(bo->WaitFor("shot mine").empty());
        } else {
            ASSERT_TRUE(StepUntil([&] { return AnnsTurn(); }));
            Tap(Cell(9, 9));
            ASSERT_FALSE(bo->WaitFor("shot theirs").empty());
        }
    }
    Tap(match->giveUpButton.Object());
    Tap(match->giveUpConfirmButton.Object());
    EXPECT_EQ(bo->WaitFor("result").substr(0, 10), "result won");
    EXPECT_EQ(game.store.Records().at(0).result, "give_up");
    EXPECT_LT(game.store.PointsOf(1), 1090);
}

TEST_F(GameServerMatchFlow, ChatWithSpacesAndNonAsciiTextAndRingsTravelBothWays) {
    FindMatch();
    Tap(match->chatButton.Object());
    chatPanel->input.Title = "Hello there, Régis ⚓";
    Tap(chatPanel->sendButton.Object());
    EXPECT_EQ(bo->WaitFor("chat"), "chat Hello there, Régis ⚓");
    bo->manager->SendChatMessage("Grüße aus Köln 🚢 !");
    ASSERT_TRUE(StepUntil([&] { return chatPanel->chat.bubblesList.size() == 2; }));
    EXPECT_TRUE(chatPanel->panel.ActiveSelf());
    EXPECT_TRUE(engine.platform.log.Contains("Received chat message from Bo+R%C3%A9gis: Grüße aus Köln 🚢 !"));

    Tap(match->alertButton.Object());
    EXPECT_TRUE(bf::test::StepUntil(
        bo->engine, [&] { return bo->engine.platform.log.Contains("COMMAND RING RING"); }, 5));
    bo->manager->Ring();
    EXPECT_TRUE(StepUntil([&] { return Played("ring"); }));
}

} // namespace
} // namespace bfs::test
