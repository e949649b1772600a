// The screens about friends and past matches, and the challenge box, on SDL's dummy drivers:
// reached by the mouse, drawn inside the window, and written as screenshots when
// BRINEFLEET_SCREENSHOTS names a folder (scripts/screenshots).
#include "account/Services.h"
#include "app/GameScene.h"
#include "match/ChallengeBox.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/Scene.h"
#include "screens/FriendsScreen.h"
#include "screens/MatchHistory.h"
#include "screens/MatchReplay.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "sound/ClipSynth.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackPeers.h"
#include "support/SignInReply.h"
#include "support/TlsTestServer.h"
#include "ui/GenericButton.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace bf {
namespace {

using namespace std::chrono_literals;

// Runs the whole client against two servers on this machine. The account server gives prepared
// replies chosen by path, while the test itself plays the game server's side, reading and sending
// lines through the accepted connection.
class SocialScreensOnSdl : public testing::Test {
protected:
    SocialScreensOnSdl() {
        test::ResetClientStatics();
        auto& config = platform.configuration;
        test::UseAccountService(config, account);
        test::UseGameServer(config, game);
        // The challenge lines in the test travel over the connection the lobby opens for itself,
        // so that connection has to be switched on before the client exists.
        config.Set(Configuration::ServerLobbyConnection, "true");
        account.ReplyByPath({
            {"/login.php", {200, "OK", test::SignInReply("sdl-social-session", "ann").Json()}},
            {"/game_register/register_device.php",
             {200, "OK", R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false}})"}},
            {"/friends_list.php",
             {200, "OK",
              R"({"hasError":false,"friends":[)"
              R"({"username":"Marguerite Hollis","email":"m","avatar":4,"points":2150,"online":true},)"
              R"({"username":"Bo","avatar":7,"email":"b","points":1016,"online":false},)"
              R"({"username":"Captain Ortega","email":"c","avatar":1,"points":990,"online":true}]})"}},
            {"/match_history.php",
             {200, "OK",
              R"({"hasError":false,"matches":[)"
              R"({"id":7,"opponent":"Marguerite Hollis","opponentAvatar":4,"outcome":"won","ending":"sunk",)"
              R"("pointsBefore":1000,"pointsAfter":1016,"shots":37,"date":"2027-01-02T07:12:00Z"},)"
              R"({"id":6,"opponent":"Bo","opponentAvatar":7,"outcome":"lost","ending":"give_up",)"
              R"("pointsBefore":1016,"pointsAfter":1000,"shots":12,"date":"2027-01-01T19:40:00Z"}]})"}},
            {"/match_replay.php",
             {200, "OK",
              R"({"hasError":false,"match":{"id":7,"opponent":"Marguerite Hollis","opponentAvatar":4,)"
              R"("outcome":"won","ending":"sunk","pointsBefore":1000,"pointsAfter":1016,)"
              R"("date":"2027-01-02T07:12:00Z","myFleet":"2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True",)"
              R"("opponentFleet":"2 9 0 False 3 8 0 False 4 7 0 False 5 6 0 False","shots":[)"
              R"({"mine":true,"x":9,"y":0,"hit":true,"sunk":false,"automatic":false,"ms":900},)"
              R"({"mine":false,"x":4,"y":4,"hit":false,"sunk":false,"automatic":false,"ms":2100},)"
              R"({"mine":true,"x":9,"y":1,"hit":true,"sunk":true,"automatic":false,"ms":3300},)"
              R"({"mine":false,"x":0,"y":0,"hit":true,"sunk":false,"automatic":false,"ms":4800},)"
              R"({"mine":true,"x":5,"y":5,"hit":false,"sunk":false,"automatic":false,"ms":6000}]}})"}},
        });
        // Built only now, when both servers are configured and the replies are in place, so
        // nothing the client asks for at its start can miss them.
        client.emplace(scene);
        driver.Step();
    }
    // The client is taken down before the account services are reset, so no screen is left that
    // could still use them. The scene, platform and servers go afterwards, as members.
    ~SocialScreensOnSdl() override {
        client.reset();
        Services::ResetInstance();
    }

    void Snap(const std::string& name) {
        const char* folder = std::getenv("BRINEFLEET_SCREENSHOTS");
        // An unset and an empty variable both mean no pictures, and then the extra steps below are
        // not run either.
        if (folder == nullptr || *folder == '\0') {
            return;
        }
        driver.Step(20);
        // A step in which nothing changed need not draw a frame, so one is asked for before the
        // pixels are saved.
        driver.loop.Redraw();
        EXPECT_TRUE(platform.sdl->window.SavePng(std::string(folder) + "/" + name + ".png"))
            << SDL_GetError();
    }

    // Goes from the start screen to the lobby as a player would, with clicks and keys alone. The
    // waits are for a section to become active, not for a fixed number of steps, because the reply
    // comes over a real connection and its timing varies.
    void SignIn() {
        auto& login = *client->Login;
        driver.Click(client->Start->MultiPlayerButton.Object());
        ASSERT_TRUE(driver.StepUntil([&] { return login.LoginSection.ActiveInHierarchy(); }));
        driver.Click(login.Username.object);
        driver.Type("ann@example.com");
        driver.Key(SDLK_RETURN);
        driver.Step(2);
        driver.Click(login.Password.object);
        driver.Type("s3cret!");
        driver.Key(SDLK_RETURN);
        driver.Step(2);
        driver.Click(login.LoginButton.Object());
        ASSERT_TRUE(driver.StepUntil([&] { return client->Lobby->lobbySection.ActiveInHierarchy(); }));
    }

    // The order matters: the scene uses the platform's services, and the driver and client use the
    // scene. Members are destroyed in reverse, so each outlives those declared after it.
    test::HttpsTestServer account;
    TlsTestServer game;
    test::SdlTestPlatform platform{
        540, 960, [](const std::string& clip) { return ClipSynth::Synthesise(clip).samples; }};
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    std::optional<GameScene> client;
};

TEST_F(SocialScreensOnSdl, FriendsHistoryReplayAndTheChallengeBoxOpenWithClicks) {
    SignIn();
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake()) << "the lobby's own connection";

    auto& friends = *client->Friends;
    driver.Click(client->FriendsButton->Object());
    // Row 2 is the third and last friend in the reply, so once it shows, the rows before it can be
    // checked too.
    ASSERT_TRUE(driver.StepUntil([&] { return friends.Controller.rows[2].object->ActiveInHierarchy(); }));
    // The first friend in the reply is online and the second is not, and only a friend who is
    // online can be challenged.
    EXPECT_TRUE(friends.ChallengeButtons[0]->Object().ActiveInHierarchy());
    EXPECT_FALSE(friends.ChallengeButtons[1]->Object().ActiveInHierarchy());
    Snap("friends");

    // A click on Challenge sends the line; the server's answer shows in the notice.
    driver.Click(friends.ChallengeButtons[0]->Object());
    std::optional<std::string> line;
    ASSERT_TRUE(driver.StepUntil([&] {
        // The short timeout keeps the client's own loop turning between reads. Lines of other
        // kinds that the lobby sends first are read and dropped here.
        line = peer->ReadLine(1ms);
        return line && line->find("CHALLENGE ") != std::string::npos;
    }));
    // The space in the name travels as a plus sign, which keeps the name a single word of the
    // line; the answers sent back are written the same way.
    EXPECT_EQ(*line, "CHALLENGE Marguerite+Hollis");
    peer->SendLine("CHALLENGE_SENT Marguerite+Hollis 20");
    ASSERT_TRUE(driver.StepUntil(
        [&] { return client->Challenges->NoticeText.Text().find("Waiting") != std::string::npos; }));
    Snap("challenge-sent");

    // The history from the friends screen, then a row's replay, stepped on by clicks.
    driver.Click(friends.HistoryButton.Object());
    auto& history = *client->History;
    ASSERT_TRUE(driver.StepUntil([&] { return history.Controller.rows[1].object->ActiveInHierarchy(); }));
    Snap("history");
    // The first row is match 7, the match that the prepared replay reply describes.
    driver.Click(*history.Controller.rows[0].object);
    auto& replay = *client->Replay;
    ASSERT_TRUE(driver.StepUntil([&] { return replay.Controller.Boards().has_value(); }));
    driver.StepSeconds(4);
    Snap("replay");

    // A friend's challenge over the replay screen; Decline by a click closes it.
    peer->SendLine("CHALLENGED Captain+Ortega 20");
    ASSERT_TRUE(driver.StepUntil([&] { return client->Challenges->Box.ActiveInHierarchy(); }));
    driver.StepSeconds(1.2);
    Snap("challenge");
    driver.Click(client->Challenges->DeclineButton.Object());
    ASSERT_TRUE(driver.StepUntil([&] {
        // The first line to arrive ends this wait, whatever it says, so the client must send
        // nothing else between the challenge and its answer.
        line = peer->ReadLine(1ms);
        return line.has_value();
    }));
    EXPECT_EQ(*line, "DECLINE_CHALLENGE Captain+Ortega");
    // No further step is taken before this check: the box has to be closed by the time the answer
    // has reached the server.
    EXPECT_FALSE(client->Challenges->Box.ActiveInHierarchy());
}

} // namespace
} // namespace bf
