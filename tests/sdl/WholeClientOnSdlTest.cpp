#include "account/Services.h"
#include "app/AvatarSelectionBuilder.h"
#include "app/DesktopKeys.h"
#include "app/GameScene.h"
#include "app/LeaderboardScreenBuilder.h"
#include "app/SettingsScreensBuilder.h"
#include "board/BoardSquare.h"
#include "board/DragShip.h"
#include "board/GameBoard.h"
#include "common/Boat.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "platform/Scene.h"
#include "sdl/SdlDriver.h"
#include "sdl/SdlTestPlatform.h"
#include "sound/ClipSynth.h"
#include "support/HttpsTestServer.h"
#include "support/TlsTestServer.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

namespace bf {
namespace {

using namespace std::chrono_literals;

// The whole client in an SDL window on the dummy drivers, with the account service and the game
// server on loopback peers, played with synthetic mouse and keyboard events only.
class WholeClientOnSdl : public testing::Test {
protected:
    static constexpr const char* Session = "fresh-session-77aa";

    WholeClientOnSdl() {
        GenericButton::ResetForTests();
        NavigationMain::ResetForTests();
        TextInputBehaviour::ResetForTests();
        SinglePlayerMultiPlayerController::ResetForTests();
        Services::ResetInstance();
        auto& config = platform.configuration;
        config.Set(Configuration::AccountServiceUrl, account.BaseUrl());
        config.Set(Configuration::DeviceRegistrationUrl, account.BaseUrl());
        config.Set(Configuration::HttpCaBundle, test::HttpsTestServer::CaBundlePath());
        config.Set(Configuration::ServerHost, "127.0.0.1");
        config.Set(Configuration::ServerPort, std::to_string(game.Port()));
        config.Set(Configuration::ServerThumbprint, game.Thumbprint());
        account.ReplyByPath({
            {"/login.php",
             {200, "OK",
              std::string(R"({"hasError":false,"error":"","session":")") + Session +
                  R"(","points":120,"avatar":2,"username":"ann","email":"ann@example.com",)"
                  R"("max_seconds_per_shoot":20,"max_seconds_for_placement":60,)"
                  R"("seconds_before_shooting_timer_appears":10,"seconds_before_placement_timer_appears":30,)"
                  R"("friends":[],"usernameTaken":false,"usernameNeeded":false})"}},
            {"/game_register/register_device.php",
             {200, "OK", R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false}})"}},
        });
        client.emplace(scene);
        driver.loop.onKey = DesktopKeys::Handle;
        driver.Step();
    }
    ~WholeClientOnSdl() override {
        client.reset();
        Services::ResetInstance();
    }

    // The next line the game server receives, frames running meanwhile: the search's lines go out
    // from the frame loop once its connection, made on a worker thread, stands.
    std::string NextLine(TlsTestServer::Connection& peer) {
        std::optional<std::string> line;
        driver.StepUntil([&] {
            line = peer.ReadLine(std::chrono::milliseconds(1));
            return line.has_value();
        });
        return line.value_or("<nothing>");
    }

    // With BRINEFLEET_SCREENSHOTS naming a folder, writes the window as it is now to NAME.png there
    // (scripts/screenshots collects every screen this way).
    void Snap(const std::string& name) {
        const char* folder = std::getenv("BRINEFLEET_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0') {
            return;
        }
        driver.Step(20);
        driver.loop.Redraw();
        EXPECT_TRUE(platform.sdl->window.SavePng(std::string(folder) + "/" + name + ".png"))
            << SDL_GetError();
    }

    // Signs in as ann from the start screen, typing the e-mail address and the password.
    void SignIn();

    test::HttpsTestServer account;
    TlsTestServer game;
    test::SdlTestPlatform platform{
        540, 960, [](const std::string& clip) { return ClipSynth::Synthesise(clip).samples; }};
    Scene scene{platform.Services()};
    test::SdlDriver driver{*platform.sdl, scene};
    std::optional<GameScene> client;
};

void WholeClientOnSdl::SignIn() {
    auto& lobby = client->Lobby->lobbySection;
    auto& login = *client->Login;
    Snap("start");
    // Multi-player opens the login screen; the name and password are typed into their fields.
    driver.Click(client->Start->MultiPlayerButton.Object());
    ASSERT_TRUE(driver.StepUntil([&] { return login.LoginSection.ActiveInHierarchy(); }));
    driver.Step(5);
    Snap("login");
    driver.Click(login.Username.object);
    driver.Type("ann@exa");
    driver.Type("mple.comx");
    driver.Key(SDLK_BACKSPACE);
    driver.Key(SDLK_RETURN);
    driver.Step(2);
    driver.Click(login.Password.object);
    driver.Type("s3cret!");
    driver.Key(SDLK_RETURN);
    driver.Step(2);
    EXPECT_EQ(login.Username.input.Title, "ann@example.com");
    EXPECT_EQ(login.Password.input.Title, "s3cret!");

    driver.Click(login.LoginButton.Object());
    ASSERT_TRUE(driver.StepUntil([&] { return lobby.ActiveInHierarchy(); }));
    const auto requests = account.Requests();
    const auto sent =
        std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/login.php"; });
    ASSERT_NE(sent, requests.end());
    EXPECT_EQ(sent->Field("email"), "ann@example.com");
    EXPECT_EQ(sent->Field("password"), "s3cret!");
}

TEST_F(WholeClientOnSdl, SignsInWithTypedCredentialsAndPlaysAMatchWithMouseAndKeys) {
    auto& lobby = client->Lobby->lobbySection;

    SignIn();
    Snap("lobby");

    // A search connects, authenticates and asks for a match.
    driver.Click(client->Lobby->randomOpponentButton.Object());
    driver.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    EXPECT_EQ(NextLine(*peer), std::string("\xEF\xBB\xBF") + "AUTH ann@example.com " + Session + " " +
                                   platform.configuration.GetString(Configuration::Version) + " ios");
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");

    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(driver.StepUntil([&] { return client->Lobby->startingMatchSection.ActiveInHierarchy(); }));
    Snap("match-found");
    driver.StepSeconds(3.1);
    auto& match = *client->Match;
    ASSERT_TRUE(match.section.ActiveInHierarchy());
    driver.Step(30);
    Snap("placement");

    // A mouse drag moves the two-cell ship by whole cells to a free place; a drop where it may not
    // lie puts it back. Some of the four neighbouring places is free for it.
    auto& boat = *match.board.drags[0]->boat;
    const auto cell = driver.WindowPointOf(*match.board.cells[0]);
    const auto right = driver.WindowPointOf(*match.board.cells[1]);
    const auto below = driver.WindowPointOf(*match.board.cells[10]);
    const SDL_Point pitch{right.x - cell.x, below.y - cell.y};
    ASSERT_GT(pitch.x, 0);
    ASSERT_GT(pitch.y, 0);
    bool moved = false;
    for (const auto [dx, dy] :
         {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
        const Boat before = boat;
        const auto from = driver.WindowPointOf(*match.board.ships[0]);
        driver.Drag(from, {from.x + dx * pitch.x, from.y + dy * pitch.y});
        driver.Step(30);
        if (boat.X == before.X + dx && boat.Y == before.Y + dy) {
            moved = true;
            break;
        }
        EXPECT_EQ(boat.X, before.X) << "a refused drop puts the ship back";
        EXPECT_EQ(boat.Y, before.Y);
    }
    EXPECT_TRUE(moved) << "no drag moved the ship";

    // Ready sends the fleet; the server fixes it and lets the user shoot first.
    driver.Click(match.readyButton.Object());
    // The fleet goes out as it was dragged.
    EXPECT_EQ(NextLine(*peer).rfind(
                  "PLACE_SHIPS 2 " + std::to_string(boat.X) + " " + std::to_string(boat.Y) + " ", 0),
              0u);
    peer->SendLine("SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
    peer->SendLine("SHOOTING_STARTS YOU_FIRST");
    ASSERT_TRUE(driver.StepUntil(
        [&] { return !match.gridBlocker.ActiveSelf() && match.board.shootingGrid.ActiveInHierarchy(); }));
    driver.Step(60);
    const auto marked = [&](int x, int y, bool hit) {
        const auto* square = match.board.cells[x + 10 * y]->GetComponent<BoardSquare>();
        return (hit ? square->ShotSucceed : square->ShotMissed)->ActiveInHierarchy();
    };

    // A hit on (2, 7); the opponent misses; a miss on (3, 7).
    driver.Click(*match.board.cells[2 + 10 * 7]);
    EXPECT_EQ(NextLine(*peer), "SHOOT 2 7");
    peer->SendLine("MY_SHOT_RESULT True 2 7 False 0 0 0 False");
    peer->SendLine("OPPONENT_SHOT_RESULT False 9 9 False 0 0 0 False");
    ASSERT_TRUE(driver.StepUntil([&] { return marked(2, 7, true) && !match.gridBlocker.ActiveSelf(); }));
    driver.Step(10);
    driver.Click(*match.board.cells[3 + 10 * 7]);
    EXPECT_EQ(NextLine(*peer), "SHOOT 3 7");
    peer->SendLine("MY_SHOT_RESULT False 3 7 False 0 0 0 False");
    ASSERT_TRUE(driver.StepUntil([&] { return marked(3, 7, false); }));

    // In one drawn frame the two cells look different, in brightness and not only in hue.
    driver.loop.Redraw();
    test::SurfacePtr shot(platform.sdl->window.ReadPixels());
    const auto brightness = [&](int x, int y) {
        const auto at = driver.WindowPointOf(*match.board.cells[x + 10 * y]);
        std::vector<int> block;
        for (int dy = -6; dy <= 6; dy += 2) {
            for (int dx = -6; dx <= 6; dx += 2) {
                const auto c = test::PixelAt(shot.get(), at.x + dx, at.y + dy);
                block.push_back((c.r * 30 + c.g * 59 + c.b * 11) / 100 / 32);
            }
        }
        return block;
    };
    EXPECT_NE(brightness(2, 7), brightness(3, 7));
    Snap("shooting");

    peer->SendLine("GAME_RESULT True 120 145 1250 1225");
    ASSERT_TRUE(driver.StepUntil([&] { return match.endGameScreen.Object().ActiveInHierarchy(); }));
    EXPECT_EQ(client->AccountService.myPoints, 145);
    driver.StepSeconds(2);
    Snap("result");

    // The match's sounds were played on the mixer.
    const auto& started = platform.sdl->audio.Started();
    for (const char* clip : {"found_game", "shot_missed", "win_game"}) {
        EXPECT_NE(std::find(started.begin(), started.end(), clip), started.end()) << clip;
    }

    // Play again returns to the lobby and closes the connection.
    driver.StepSeconds(1);
    driver.Click(match.playAgainButton.Object());
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_TRUE(lobby.ActiveInHierarchy());

    // The password and session string never reached the log.
    for (const auto& line : platform.log.Lines()) {
        EXPECT_EQ(line.find("s3cret!"), std::string::npos) << line;
        EXPECT_EQ(line.find(Session), std::string::npos) << line;
    }
}

TEST_F(WholeClientOnSdl, TheLobbysScreensOpenWithClicksAndEscapeGoesBack) {
    SignIn();
    auto& lobby = client->Lobby->lobbySection;
    const std::tuple<GenericButton*, GameObject*, const char*> screens[] = {
        {&client->Lobby->leaderboardButton, &client->Leaderboard->Section, "leaderboard"},
        {&client->Lobby->settingsButton, &client->Settings->Settings.Section, "settings"},
        {&client->Lobby->changeProfileButton, &client->AvatarSelection->Section, "avatar-selection"},
    };
    for (const auto& [button, section, name] : screens) {
        driver.Click(button->Object());
        ASSERT_TRUE(driver.StepUntil([&] { return section->ActiveInHierarchy(); })) << section->Name();
        driver.StepSeconds(0.5);
        Snap(name);
        driver.Key(SDLK_ESCAPE);
        ASSERT_TRUE(driver.StepUntil([&] { return lobby.ActiveInHierarchy(); })) << section->Name();
        EXPECT_FALSE(section->ActiveInHierarchy());
    }
}

} // namespace
} // namespace bf
