// Challenges, rematches and friends paired first, played by whole clients against the real server
// program: three players, each a headless client of its own.
#include "account/Services.h"
#include "e2e/HeadlessPlayer.h"
#include "e2e/ServerProcess.h"
#include "match/ChallengeBox.h"
#include "match/GameFinish.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "screens/FriendsScreen.h"
#include "server/support/TempFolder.h"
#include "ui/GenericButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bf::e2e {
namespace {

class Challenges : public testing::Test {
protected:
    Challenges()
        : server(std::make_unique<ServerProcess>(
              folder.Path(), std::vector<std::string>{"--bots", "0", "--concurrent-hashes", "2",
                                                      "--reconnect-seconds", "2"})) {
        for (HeadlessPlayer* player : {&ann, &bob, &cay}) {
            player->UseClientConfig(server->ClientConfig());
        }
    }

    // Runs frames of every client until the condition holds.
    bool StepAll(const std::function<bool()>& condition, double wallSeconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            for (HeadlessPlayer* player : {&ann, &bob, &cay}) {
                if (player->client) {
                    player->StepUntil([] { return true; });
                    player->engine.Step();
                }
            }
        }
        return true;
    }

    // Runs frames of every client for a while of wall time.
    void WaitWhileStepping(double wallSeconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        StepAll([&] { return std::chrono::steady_clock::now() >= until; }, wallSeconds + 1);
    }

    // Ann and Bob list each other, Ann and Cay too; each waits in the lobby on its own connection.
    void SignUpAllAsFriends() {
        ASSERT_TRUE(ann.SignUpAndSignIn("Ann", "ann@example.com", "ann-Secret-4431")) << server->Output();
        ASSERT_TRUE(bob.SignUpAndSignIn("Bob", "bob@example.com", "bob-Secret-9127")) << server->Output();
        ASSERT_TRUE(cay.SignUpAndSignIn("Cay", "cay@example.com", "cay-Secret-2290")) << server->Output();
        for (auto [player, name] : {std::pair{&ann, "Bob"}, {&ann, "Cay"}, {&bob, "Ann"}, {&cay, "Ann"}}) {
            player->client->AccountService.addFriend(name);
            ASSERT_TRUE(player->SettleRequests()) << name;
        }
        // Each lobby's own connection stands (it is made in the background after the sign-in).
        ASSERT_TRUE(StepAll([&] {
            return ann.client->Multiplayer.Connected() && bob.client->Multiplayer.Connected() &&
                   cay.client->Multiplayer.Connected();
        }));
    }

    std::string Notice(HeadlessPlayer& player) { return player.client->Challenges->NoticeText.Text(); }
    bool BoxShown(HeadlessPlayer& player) { return player.client->Challenges->Box.ActiveInHierarchy(); }
    bool InMatchWith(HeadlessPlayer& player, const std::string& name) {
        const auto& opponent = player.client->Multiplayer.Opponent;
        return player.client->Match->section.ActiveInHierarchy() && opponent && opponent->Username == name;
    }

    // Ann shoots Bob's fleet, Bob the water, until both result screens show.
    bool PlayAnnToVictory() {
        ann.Tap(ann.client->Match->readyButton.Object());
        bob.Tap(bob.client->Match->readyButton.Object());
        if (!StepAll([&] { return ann.MyTurn() || bob.MyTurn(); })) {
            return false;
        }
        ann.shotOrder = bob.FleetCells();
        ann.RestartShots();
        const auto annFleet = ann.FleetCells();
        bob.shotOrder.clear();
        for (int cell = 0; cell < 100; ++cell) {
            if (std::find(annFleet.begin(), annFleet.end(), cell) == annFleet.end()) {
                bob.shotOrder.push_back(cell);
            }
        }
        bob.RestartShots();
        return StepAll(
            [&] {
                for (HeadlessPlayer* player : {&ann, &bob}) {
                    if (!player->Finished() && player->MyTurn()) {
                        player->ShootNext();
                    }
                }
                return ann.Finished() && bob.Finished();
            },
            40);
    }

    bfs::TempFolder folder{"brinefleet-e2e"};
    std::unique_ptr<ServerProcess> server;
    HeadlessPlayer ann;
    HeadlessPlayer bob;
    HeadlessPlayer cay;
};

// Ann challenges Bob from her friends screen: he declines, then accepts; Cay, asking Ann meanwhile,
// hears she is in a match. Their match counts like any other, and both pressing Play again meet
// again, though Cay was searching first with points as close.
TEST_F(Challenges, ADeclineAnAcceptanceAMatchAndARematchBetweenFriends) {
    SignUpAllAsFriends();
    auto& friends = *ann.client->Friends;
    ann.Tap(ann.client->FriendsButton->Object());
    // Bob shows online while his lobby holds its connection.
    ASSERT_TRUE(StepAll([&] { return friends.ChallengeButtons[0]->Object().ActiveInHierarchy(); }))
        << ann.LogTail();
    ann.Tap(friends.ChallengeButtons[0]->Object());
    ASSERT_TRUE(StepAll([&] { return BoxShown(bob); })) << bob.LogTail();
    EXPECT_EQ(bob.client->Challenges->Box.Find("Text")->GetComponent<TextDisplay>()->Text(),
              "Ann challenges you");
    EXPECT_TRUE(StepAll([&] {
        return Notice(ann).starts_with("Challenge sent to Bob. Waiting for an answer...");
    })) << Notice(ann);
    bob.Tap(bob.client->Challenges->DeclineButton.Object());
    ASSERT_TRUE(StepAll([&] { return Notice(ann) == "Bob declined your challenge."; })) << Notice(ann);
    EXPECT_TRUE(friends.Section.ActiveInHierarchy());
    EXPECT_TRUE(bob.client->Lobby->lobbySection.ActiveInHierarchy());
    EXPECT_FALSE(BoxShown(bob));

    ann.Tap(friends.ChallengeButtons[0]->Object());
    ASSERT_TRUE(StepAll([&] { return BoxShown(bob); })) << bob.LogTail();
    bob.Tap(bob.client->Challenges->AcceptButton.Object());
    ASSERT_TRUE(StepAll([&] { return InMatchWith(ann, "Bob") && InMatchWith(bob, "Ann"); }))
        << ann.LogTail() << bob.LogTail() << server->Output();
    EXPECT_FALSE(friends.Section.ActiveInHierarchy());

    // Cay asks Ann, who is busy.
    cay.client->Challenges->Controller.Challenge("Ann");
    ASSERT_TRUE(StepAll([&] { return Notice(cay) == "Ann is in a match right now."; })) << Notice(cay);
    EXPECT_FALSE(BoxShown(ann));

    ASSERT_TRUE(PlayAnnToVictory()) << server->Output();
    EXPECT_EQ(ann.client->AccountService.myPoints, 1016) << "points as in any match";
    EXPECT_EQ(bob.client->AccountService.myPoints, 984);

    // Cay searches first; then both press Play again within the window and meet each other.
    cay.Tap(cay.client->Lobby->randomOpponentButton.Object());
    WaitWhileStepping(1);
    ann.Tap(ann.client->Match->playAgainButton.Object());
    ann.engine.StepSeconds(2);
    bob.Tap(bob.client->Match->playAgainButton.Object());
    ASSERT_TRUE(StepAll([&] { return InMatchWith(ann, "Bob") && InMatchWith(bob, "Ann"); }))
        << ann.LogTail() << server->Output();
    EXPECT_TRUE(cay.client->Lobby->searchGameModal.ActiveInHierarchy()) << "Cay searches on";
    EXPECT_FALSE(cay.client->Match->section.ActiveInHierarchy());
}

// Bob, gone from the game server, is offline: his friends screen entry has no Challenge, and a
// challenge by name is refused as offline; Cay, who Bob does not list, cannot challenge him.
TEST_F(Challenges, AFriendOfflineOrNotListingTheChallengerBackIsRefusedInOneLine) {
    SignUpAllAsFriends();
    cay.client->Challenges->Controller.Challenge("Bob");
    ASSERT_TRUE(StepAll([&] { return Notice(cay) == "Bob has not added you as a friend."; })) << Notice(cay);
    EXPECT_FALSE(BoxShown(bob));
    bob.Tap(bob.client->Lobby->logoutButton.Object());
    WaitWhileStepping(1);
    auto& friends = *ann.client->Friends;
    ann.Tap(ann.client->FriendsButton->Object());
    ASSERT_TRUE(StepAll([&] {
        return friends.Controller.rows[0].object->ActiveInHierarchy() &&
               friends.Controller.rows[0].details->Text().find("ashore") != std::string::npos;
    })) << friends.Controller.rows[0].details->Text();
    EXPECT_FALSE(friends.ChallengeButtons[0]->Object().ActiveInHierarchy());
    ann.client->Challenges->Controller.Challenge("Bob");
    ASSERT_TRUE(StepAll([&] { return Notice(ann) == "Bob is not on the game server right now."; }))
        << Notice(ann);
}

} // namespace
} // namespace bf::e2e
