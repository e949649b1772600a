/*
 * Plays one whole match between a person's headless client and a pooled bot on a running game
 * server, then checks the record that the match leaves in the store. The fixture builds the bot
 * pool on the server's loop and hands it to the coordinator, which calls on it once a searcher has
 * waited long enough. The test moves the server's clock by hand, so that wait is exact, and steps
 * the person's engine itself until the awaited events arrive.
 */
#include "server/bots/BotPool.h"
#include "server/matchsupport/HeadlessSeat.h"
#include "server/matchsupport/RunningGameServer.h"

#include "common/Boat.h"
#include "net/MultiplayerGameManager.h"
#include "support/StepUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

class PersonAgainstBot : public testing::Test {
protected:
    PersonAgainstBot() {
        TestAccounts::AddTo(game.store);
        // The session text must equal the one given to the pool below, or the bot could not sign
        // in. Id 50 reappears in the stored record, and 6 and 1000 in the person's "found" event.
        game.store.Add({50, "", "Bot 1", 6, 1000, true}, "BOT-SESSION-1");
        BotClient::Options options;
        options.port = game.Port();
        options.thumbprint = game.Thumbprint();
        options.delayScale = 0; // no pauses: the test plays as fast as the loop runs
        // Makes an answer certain, which the wait for "chat" in the test relies on.
        options.chatAnswerChance = 1.0;
        game.OnLoop([&](GameServer& server) {
            pool = std::make_unique<BotPool>(
                game.loop, options,
                std::vector<BotClient::Account>{{"Bot 1", "BOT-SESSION-1", BotLevel::Hard}}, 9,
                [this](std::string_view line) { botLog.emplace_back(line); });
            server.Coordinator().SetBotSummoner(pool.get());
        });
    }

    ~PersonAgainstBot() override {
        game.OnLoop([&](GameServer& server) {
            // The coordinator holds a plain pointer to the pool, so it is cleared before the pool
            // goes, both in one step on the loop.
            server.Coordinator().SetBotSummoner(nullptr);
            pool.reset();
        });
    }

    void TearDown() override {
        if (HasFailure()) {
            for (const auto& line : game.LogLines()) {
                std::cerr << "server: " << line << "\n";
            }
        }
    }

    RunningGameServer game;
    std::unique_ptr<BotPool> pool;
    std::vector<std::string> botLog; // written on the server's thread, read after it is done
};

TEST_F(PersonAgainstBot, ABotTakesTheMatchOfAPersonWhoWaitedAndPlaysItToTheEnd) {
    HeadlessSeat ann(game.Port(), game.Thumbprint(), TestAccounts::AnnEmail, TestAccounts::AnnSession);
    ann.Search();
    ASSERT_TRUE(game.Eventually([](GameServer& server) { return server.Coordinator().Queued() == 1; }));
    // Advancing before the search is queued would not count as waiting. 1999 ms leaves the bot
    // idle, and one more reaches the 2000 ms at which it is summoned.
    game.Advance(1999ms);
    EXPECT_TRUE(game.Eventually([&](GameServer&) { return pool->Busy() == 0; }));
    game.Advance(1ms);
    ASSERT_EQ(ann.WaitFor("found"), "found Bot+1 6 1000");

    ann.manager->PlaceShips(
        {std::make_shared<bf::Boat>(0, 0, 2, true), std::make_shared<bf::Boat>(0, 2, 3, true),
         std::make_shared<bf::Boat>(0, 4, 4, true), std::make_shared<bf::Boat>(0, 6, 5, true)});
    ASSERT_FALSE(ann.WaitFor("starts").empty());
    ann.manager->SendChatMessage("Hello, machine");
    ASSERT_FALSE(ann.WaitFor("chat").empty()) << "the bot answers";

    // Ann shoots the cells in order; the bot answers each turn of hers with one of its own.
    int cell = 0;
    while (!ann.Has("result")) {
        if (ann.myTurn) {
            // The bot's last shot may have ended the match already: then the server ignores this.
            const auto mine = [&] {
                return std::count_if(ann.Events().begin(), ann.Events().end(),
                                     [](const std::string& event) { return event.starts_with("shot mine"); });
            };
            // Counted before the shot, so that only this shot's result can raise it.
            const auto before = mine();
            // Cell 23 is column 3, row 2; no cell repeats within the 100 of the board.
            ann.manager->Shoot(cell % 10, cell / 10);
            ++cell;
            ASSERT_TRUE(bf::test::StepUntil(
                ann.engine, [&] { return mine() > before || ann.Has("result"); }, 5));
        } else {
            ASSERT_TRUE(bf::test::StepUntil(
                ann.engine, [&] { return ann.myTurn || ann.Has("result"); }, 5))
                << "the bot did not shoot";
        }
    }
    const auto records = game.store.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, "sunk");
    EXPECT_EQ(records[0].players[1], 50);
    // Neither side shot a cell twice, and the server had to shoot for nobody.
    for (const auto& shot : records[0].shots) {
        EXPECT_FALSE(shot.automatic);
    }
    EXPECT_FALSE(game.Logged("connection 2: SHOOT")) << "every shot of the bot was taken";
    // The bot is player 1 in the record, so winner 0 is Ann.
    const bool annWon = records[0].winner == 0;
    EXPECT_TRUE(ann.Has(annWon ? "result won" : "result lost"));
    ASSERT_TRUE(game.Eventually([&](GameServer&) { return pool->Busy() == 0; })) << "the bot left";
}

} // namespace
} // namespace bfs::test
