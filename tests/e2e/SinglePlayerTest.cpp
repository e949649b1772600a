/*
 * Drives a headless client through single-player twice: once to a finished match and back to the
 * start screen, once with a server program that cannot be started. The fixture puts the program
 * path, data folder and server arguments into the client's configuration, and ChooseSinglePlayer
 * then taps from the start screen past the avatar selection. After that each test steps frames
 * until the scene or the single-player state meets a condition, and checks what is shown. Every
 * test gets a fresh folder and client, as GoogleTest builds the fixture anew.
 */
#include "account/Services.h"
#include "app/AvatarSelectionBuilder.h"
#include "app/SinglePlayerGame.h"
#include "e2e/HeadlessPlayer.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "server/support/TempFolder.h"
#include "ui/AvatarItem.h"
#include "ui/BasicAvatar.h"
#include "ui/GamePlayAvatar.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace bf::e2e {
namespace {

// Single-player with no server running and no network service reachable: the client starts its
// own server and plays the computer to the result.
class SinglePlayer : public testing::Test {
protected:
    SinglePlayer() {
        auto& config = player.engine.platform.configuration;
        config.Set(SinglePlayerGame::ServerProgramKey, BRINEFLEET_SERVER_PROGRAM);
        config.Set(SinglePlayerGame::DataFolderKey, data.Path().string());
        config.Set(SinglePlayerGame::ServerArgumentsKey, "--bot-pace 0");
    }

    // From the start screen through the avatar selection, where the guest picks portrait `item`
    // (from 0) and stays, into single-player.
    void ChooseSinglePlayer(std::size_t item = 0) {
        // A failed ASSERT in here returns from this helper only; the calling test runs on to its
        // own next assertion.
        auto& scene = *player.client;
        player.Tap(scene.Start->SinglePlayerButton.Object());
        player.engine.Step();
        ASSERT_TRUE(scene.AvatarSelection->Section.ActiveInHierarchy());
        player.Tap(scene.AvatarSelection->Items[item]->Object());
        player.engine.StepSeconds(0.5);
        ASSERT_TRUE(scene.AvatarSelection->Section.ActiveInHierarchy()) << "the pick keeps the screen";
        player.Tap(scene.AvatarSelection->ContinueButton.Object());
        player.engine.Step();
    }

    // Declared before the player, so it is destroyed after it: the folder outlives the client that
    // was configured to use it.
    bfs::TempFolder data{"brinefleet-single"};
    HeadlessPlayer player;
};

TEST_F(SinglePlayer, AWholeMatchAgainstTheComputerWithoutNetworkOrAccountAndPointsKeptApart) {
    auto& scene = *player.client;
    auto& match = *scene.Match;
    // The configured server port as text, read before single-player starts, for the comparison
    // after leaving.
    const auto onlineHost = player.engine.platform.configuration.GetString(Configuration::ServerPort);
    // Item 5 is the sixth portrait. It differs from the helper's default of 0, so the index check
    // below shows that the pick itself arrived.
    ChooseSinglePlayer(5);

    ASSERT_TRUE(player.StepUntil([&] { return match.section.ActiveInHierarchy(); }, 20))
        << (data.Path() / "server.log").string();
    EXPECT_EQ(scene.AccountService.myUsername.value_or(""), "Guest");
    EXPECT_EQ(match.myPanel.avatar.Avatar->index, 5) << "the guest plays with the portrait picked";
    // Either side may win, so the later check asks only that the points differ from this value.
    const int before = scene.AccountService.myPoints;
    player.Tap(match.readyButton.Object());
    ASSERT_TRUE(player.PlayToTheResult(30)) << player.engine.platform.log.Lines().back();
    EXPECT_NE(scene.AccountService.myPoints, before);

    // The guest's points live in the single-player data folder's own database.
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "server" / "brinefleet.sqlite3"));

    // The guest's lobby offers only what a guest can use, and a way back to the start screen.
    player.engine.StepSeconds(3);
    player.Tap(match.backButton.Object());
    auto& lobby = *scene.Lobby;
    ASSERT_TRUE(player.StepUntil([&] { return lobby.lobbySection.ActiveInHierarchy(); }));
    for (const GenericButton* online : {&lobby.settingsButton, &lobby.changeProfileButton,
                                        &lobby.logoutButton, scene.HistoryButton, scene.FriendsButton}) {
        EXPECT_FALSE(online->Object().ActiveInHierarchy()) << online->Object().Name();
    }
    EXPECT_TRUE(lobby.randomOpponentButton.Object().ActiveInHierarchy());
    auto& mainMenu = scene.SinglePlayerScreen->leaveButton.Object();
    ASSERT_TRUE(mainMenu.ActiveInHierarchy());

    // Back to the start screen: the server stops and the online configuration is back.
    player.Tap(mainMenu);
    EXPECT_TRUE(scene.StartSection.ActiveInHierarchy());
    EXPECT_FALSE(lobby.lobbySection.ActiveInHierarchy());
    EXPECT_EQ(NavigationMain::History.size(), 1u) << "nothing leads back into the guest's lobby";
    // Leaving shows the start screen first; the state may need more frames to reach Idle, so the
    // checks of restored settings and removed files wait for it.
    ASSERT_TRUE(player.StepUntil(
        [&] { return scene.SinglePlayer->CurrentState() == SinglePlayerGame::State::Idle; }));
    // The lobby is closed by now, so ActiveInHierarchy would be false whatever the button's state.
    // ActiveSelf reads the button's own flag.
    EXPECT_TRUE(lobby.logoutButton.Object().ActiveSelf()) << "the online lobby is whole again";
    EXPECT_FALSE(mainMenu.ActiveSelf());
    EXPECT_EQ(player.engine.platform.configuration.GetString(Configuration::ServerPort), onlineHost);
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "run" / "guest"));
}

TEST_F(SinglePlayer, AServerThatCannotStartSaysSoAndBackLeaves) {
    // Replaces the path set by the fixture, and must come before ChooseSinglePlayer, which sets
    // the start in motion.
    player.engine.platform.configuration.Set(SinglePlayerGame::ServerProgramKey,
                                             "/nonexistent/brinefleet-server");
    auto& scene = *player.client;
    ChooseSinglePlayer();
    ASSERT_TRUE(player.StepUntil(
        [&] { return scene.SinglePlayer->CurrentState() == SinglePlayerGame::State::Failed; }));
    EXPECT_EQ(scene.SinglePlayer->Status->Text(), "The computer opponent could not start.");
    player.Tap(*scene.SinglePlayer->BackButton);
    player.engine.Step();
    // Back from the failure leads to the avatar selection, not to the start screen, and takes the
    // state from Failed to Idle.
    EXPECT_TRUE(scene.AvatarSelection->Section.ActiveInHierarchy());
    EXPECT_EQ(scene.SinglePlayer->CurrentState(), SinglePlayerGame::State::Idle);
}

} // namespace
} // namespace bf::e2e
