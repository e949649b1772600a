#include "account/Services.h"
#include "e2e/HeadlessPlayer.h"
#include "e2e/ServerProcess.h"
#include "match/GameFinish.h"
#include "server/support/TempFolder.h"
#include "ui/GenericButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace bf::e2e {
namespace {

// Two people on one machine: two whole clients against the real server program (account service
// and game server), with no bots so that they meet each other.
class WholeSystem : public testing::Test {
protected:
    WholeSystem() : server(std::make_unique<ServerProcess>(folder.Path(), Arguments())) {
        ann.UseClientConfig(server->ClientConfig());
        bob.UseClientConfig(server->ClientConfig());
    }

    static std::vector<std::string> Arguments() { return {"--bots", "0", "--concurrent-hashes", "2"}; }

    // Runs frames of both clients until the condition holds.
    bool StepBoth(const std::function<bool()>& condition, double wallSeconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            ann.engine.Step();
            bob.StepUntil([] { return true; });
            bob.engine.Step();
        }
        return true;
    }

    // Both sign up and sign in, search, meet and open the match.
    void BothReachTheMatch() {
        ASSERT_TRUE(ann.SignUpAndSignIn("Ann", "ann@example.com", AnnPassword)) << server->Output();
        ASSERT_TRUE(bob.SignUpAndSignIn("Bob", "bob@example.com", BobPassword)) << server->Output();
        ann.Tap(ann.client->Lobby->randomOpponentButton.Object());
        bob.Tap(bob.client->Lobby->randomOpponentButton.Object());
        ASSERT_TRUE(StepBoth([&] {
            return ann.client->Match->section.ActiveInHierarchy() &&
                   bob.client->Match->section.ActiveInHierarchy();
        })) << server->Output();
    }

    void BothPlace() {
        ann.Tap(ann.client->Match->readyButton.Object());
        bob.Tap(bob.client->Match->readyButton.Object());
        ASSERT_TRUE(StepBoth([&] { return ann.MyTurn() || bob.MyTurn(); })) << server->Output();
        // Ann aims at Bob's fleet; Bob shoots the water around Ann's, so Ann wins in 14 shots.
        ann.shotOrder = bob.FleetCells();
        const auto annFleet = ann.FleetCells();
        bob.shotOrder.clear();
        for (int cell = 0; cell < 100; ++cell) {
            if (std::find(annFleet.begin(), annFleet.end(), cell) == annFleet.end()) {
                bob.shotOrder.push_back(cell);
            }
        }
    }

    // Shoots in turns until both result screens show.
    bool PlayBothToTheResult() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (!(ann.Finished() && bob.Finished())) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            for (HeadlessPlayer* player : {&ann, &bob}) {
                if (!player->Finished() && player->MyTurn()) {
                    player->ShootNext();
                }
            }
            StepBoth([] { return true; });
            ann.engine.Step();
            bob.engine.Step();
        }
        return true;
    }

    // No log line of either client, nor the server's output, holds a password or a session string.
    void ExpectNoSecretInAnyLog() {
        std::vector<std::string> secrets = {AnnPassword, BobPassword};
        for (HeadlessPlayer* player : {&ann, &bob}) {
            if (auto session = player->client->AccountService.sessionString) {
                secrets.push_back(*session);
            }
        }
        const std::string serverOutput = server->Output();
        for (const auto& secret : secrets) {
            EXPECT_FALSE(ann.LogHolds(secret)) << secret;
            EXPECT_FALSE(bob.LogHolds(secret)) << secret;
            EXPECT_EQ(serverOutput.find(secret), std::string::npos) << secret;
        }
    }

    static constexpr const char* AnnPassword = "ann-Secret-4431";
    static constexpr const char* BobPassword = "bob-Secret-9127";

    bfs::TempFolder folder{"brinefleet-e2e"};
    std::unique_ptr<ServerProcess> server;
    HeadlessPlayer ann;
    HeadlessPlayer bob;
};

TEST_F(WholeSystem, FromSignUpToTheResultWithBothPointsStoredAndOnTheLeaderboard) {
    BothReachTheMatch();
    BothPlace();
    ASSERT_TRUE(PlayBothToTheResult()) << server->Output();

    auto& annServices = ann.client->AccountService;
    auto& bobServices = bob.client->AccountService;
    EXPECT_GT(annServices.myPoints, 1000);
    EXPECT_LT(bobServices.myPoints, 1000);
    EXPECT_EQ(annServices.myPoints + bobServices.myPoints, 2000);

    // The store holds what the result screens show: the leaderboard lists both with those points.
    annServices.getLeaderboard();
    ASSERT_TRUE(ann.SettleRequests());
    std::map<std::string, int> board;
    for (const auto& row : annServices.leaderBoardItemsList) {
        board[row.username.value_or("")] = row.points;
    }
    EXPECT_EQ(board["Ann"], annServices.myPoints);
    EXPECT_EQ(board["Bob"], bobServices.myPoints);
    ExpectNoSecretInAnyLog();
}

} // namespace
} // namespace bf::e2e
