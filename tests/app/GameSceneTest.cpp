#include "app/GameScene.h"
#include "account/HttpMulti.h"
#include "account/Services.h"
#include "app/AvatarSelectionBuilder.h"
#include "app/SceneKit.h"
#include "board/BoatHolder.h"
#include "board/GameBoard.h"
#include "board/GridMapping.h"
#include "board/KeyboardShooting.h"
#include "common/GameValidator.h"
#include "match/GameFinish.h"
#include "platform/AssetCatalogue.h"
#include "platform/AudioSource.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/ClipSynth.h"
#include "sound/SoundManager.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackPeers.h"
#include "support/SignInReply.h"
#include "support/StepUntil.h"
#include "support/SteppedRead.h"
#include "support/TlsTestServer.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicRankIcon.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/SinglePlayerMultiPlayerController.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <tuple>

namespace bf {
namespace {

// The client's scene on a headless phone, as a fresh process starts it.
class GameSceneTest : public testing::Test {
protected:
    GameSceneTest() {
        test::ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
    }

    void Tap(const GameObject& object) { engine.Tap(object); }

    HeadlessEngine engine;
    GameScene game{engine.scene};
};

// libcurl, with its thirty-odd libraries, is opened at the first request to the account service:
// a fresh client shows its start screen and runs for a while without loading it.
TEST(GameSceneStart, OpensLibcurlOnlyAtTheFirstRequest) {
    // A fresh process, which has loaded nothing of it yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HeadlessEngine engine;
            GameScene game{engine.scene};
            engine.StepSeconds(2);
            const bool opened = HttpMulti::IfStarted() != nullptr ||
                                dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr;
            std::_Exit(opened ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(GameSceneTest, StartsWithTheStartSectionOnAScreenFifteenUnitsWide) {
    engine.Step();
    const auto& camera = engine.scene.MainCamera();
    EXPECT_NEAR(camera.orthographicSize * camera.Aspect() * 2, SceneKit::ScreenWidth, 1e-4);
    EXPECT_TRUE(game.StartSection.ActiveInHierarchy());
    EXPECT_FALSE(game.HeaderBar.ActiveSelf());
    EXPECT_EQ(NavigationMain::Instance, &game.Navigation);
    EXPECT_EQ(engine.platform.ads.initializeCount, 1);
    EXPECT_NE(engine.scene.Find("Star"), nullptr);
    // The art's licence asks for its authors to be credited where the game shows it.
    const auto* credits = game.StartSection.Find("Credits");
    ASSERT_NE(credits, nullptr);
    const auto& line = credits->GetComponent<TextDisplay>()->Text();
    EXPECT_NE(line.find("game-icons.net"), std::string::npos) << line;
    EXPECT_NE(line.find("CC BY 3.0"), std::string::npos) << line;
    EXPECT_NE(line.find("DejaVu"), std::string::npos) << line;
}

TEST_F(GameSceneTest, EveryClipTheSoundManagerCanPlayIsSynthesised) {
    engine.Step();
    std::set<std::string> clips;
    for (const auto& effect : game.SoundManagerComponent.SoundEffects) {
        clips.insert(effect.audio);
    }
    for (const auto& music : game.SoundManagerComponent.LevelMusics) {
        ASSERT_NE(music.music, nullptr);
        clips.insert(music.music->Player().Clip());
    }
    const auto names = ClipSynth::ClipNames(BasicAvatar::PortraitCount);
    EXPECT_EQ(clips, std::set<std::string>(names.begin(), names.end()));
    for (const auto& clip : clips) {
        EXPECT_FALSE(ClipSynth::Synthesise(clip).samples.empty()) << clip;
    }
}

// Every image display below an object, shown or not.
void CollectImages(const GameObject& object, std::vector<const ImageDisplay*>& images) {
    for (const auto* image : object.GetComponents<ImageDisplay>()) {
        images.push_back(image);
    }
    for (const auto* child : object.Children()) {
        CollectImages(*child, images);
    }
}

TEST_F(GameSceneTest, EveryImageTheScreensNameIsACommittedAssetAndEveryPortraitAndRankHasOne) {
    std::vector<const ImageDisplay*> images;
    CollectImages(engine.scene.Root(), images);
    std::set<std::string> named;
    for (const auto* image : images) {
        if (!image->image.empty()) {
            named.insert(image->image);
        }
    }
    for (int avatar = 0; avatar < BasicAvatar::PortraitCount; ++avatar) {
        EXPECT_TRUE(named.contains(BasicAvatar::PortraitImageName(avatar))) << avatar;
    }
    for (int rank = 0; rank < 10; ++rank) {
        EXPECT_TRUE(named.contains(BasicRankIcon::IconImageName(rank))) << rank;
    }
    AssetCatalogue catalogue(AssetCatalogue::DefaultRoot(Configuration::Defaults()), engine.platform.log);
    for (const auto& name : named) {
        EXPECT_NE(catalogue.ImageFile(name), "") << name;
    }
    // Hits and misses differ in shape, not only in colour: each has its own picture.
    const auto& cell = *game.Match->board.cells[0];
    const auto* hit = cell.Find("Hit")->GetComponent<ImageDisplay>();
    const auto* miss = cell.Find("Missed")->GetComponent<ImageDisplay>();
    EXPECT_NE(hit->image, miss->image);
    EXPECT_FALSE(hit->image.empty());
    EXPECT_FALSE(miss->image.empty());
}

TEST_F(GameSceneTest, TheHeaderShowsTheTitleAtTheTopAndItsBackButtonReturns) {
    auto& other = SceneKit::Section(game.Screens, "OtherSection", false);
    engine.Step();

    NavigationMain::NavigateTo(other, game.StartSection, true, "Settings");
    engine.Step();
    EXPECT_TRUE(other.ActiveInHierarchy());
    EXPECT_FALSE(game.StartSection.ActiveInHierarchy());
    ASSERT_TRUE(game.HeaderBar.ActiveInHierarchy());
    EXPECT_EQ(game.Header.TextField->Text(), "Settings");
    const float top = engine.scene.MainCamera().orthographicSize;
    EXPECT_NEAR(game.HeaderBar.Position().y, top, 1e-3) << "pinned to the top edge";

    Tap(*game.Header.BackButton);
    EXPECT_TRUE(game.StartSection.ActiveInHierarchy());
    EXPECT_FALSE(other.ActiveInHierarchy());
    EXPECT_FALSE(game.HeaderBar.ActiveInHierarchy());
    EXPECT_TRUE(engine.platform.log.Contains("History.count2"));
}

} // namespace
} // namespace bf

namespace bf {
namespace {

using namespace std::chrono_literals;

// The whole client on a headless phone, with the account service and the game server on loopback
// peers, and a login token remembered from an earlier run.
class WholeClient : public testing::Test {
protected:
    static constexpr const char* Token = "remembered-token-5e1f";
    static constexpr const char* Session = "fresh-session-77aa";

    WholeClient() {
        test::ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& config = engine.platform.configuration;
        test::UseAccountService(config, account);
        test::UseGameServer(config, game);
        engine.platform.credentials.Set("loginToken", Token);
        account.ReplyByPath({
            {"/login_via_token.php", {200, "OK", test::SignInReply(Session, "ann").Json()}},
            {"/game_register/register_device.php",
             {200, "OK", R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false}})"}},
        });
        client.emplace(engine.scene);
        engine.Step();
    }
    ~WholeClient() override {
        client.reset();
        Services::ResetInstance();
    }

    void Tap(const GameObject& object) { engine.Tap(object); }

    // Steps frames until the condition holds, for at most five seconds of wall time.
    bool StepUntil(const std::function<bool()>& condition) { return test::StepUntil(engine, condition, 5); }

    // The next line the game server received, frames running meanwhile.
    std::string NextLine(TlsTestServer::Connection& peer) {
        return test::ReadLineStepping(engine, peer).value_or("<nothing>");
    }

    // Presses Tab until the keyboard focus is on the object's button, at most 60 times.
    bool TabTo(const GameObject& object) {
        for (int presses = 0; presses < 60; ++presses) {
            engine.PressKey(Key::Tab);
            const auto* focused = client->Keyboard.Focused();
            if (focused != nullptr && &focused->Object() == &object) {
                return true;
            }
        }
        return false;
    }

    test::HttpsTestServer account;
    TlsTestServer game;
    HeadlessEngine engine;
    std::optional<GameScene> client;
};

TEST_F(WholeClient, FromTheStartScreenThroughAMatchAndBackToTheLobby) {
    auto& lobby = client->Lobby->lobbySection;
    EXPECT_TRUE(client->StartSection.ActiveInHierarchy());

    // Multi-player opens the login screen, which signs in with the remembered token.
    Tap(client->Start->MultiPlayerButton.Object());
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveInHierarchy(); }));
    EXPECT_EQ(engine.platform.credentials.Get("loginToken").value_or(""), Session);
    EXPECT_EQ(client->AccountService.myPoints, 120);

    // A search connects, authenticates with the new session and asks for a match.
    Tap(client->Lobby->randomOpponentButton.Object());
    engine.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    const std::string version = engine.platform.configuration.ApplicationVersion();
    EXPECT_EQ(NextLine(*peer),
              std::string("\xEF\xBB\xBF") + "AUTH ann@example.com " + Session + " " + version + " ios");
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
    // The device registration at start sent the same version (its request may still be on its way).
    std::vector<std::string> registeredVersions;
    const auto registered = [&] {
        registeredVersions.clear();
        for (const auto& request : account.Requests()) {
            if (request.path == "/game_register/register_device.php") {
                for (const auto& [key, value] : request.Fields()) {
                    if (key == "game_version") {
                        registeredVersions.push_back(value);
                    }
                }
            }
        }
        return !registeredVersions.empty();
    };
    EXPECT_TRUE(StepUntil(registered));
    EXPECT_EQ(registeredVersions, std::vector<std::string>{version});

    // The match found screen shows for three seconds, then the match.
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(StepUntil([&] { return client->Lobby->startingMatchSection.ActiveInHierarchy(); }));
    engine.StepSeconds(3.1);
    auto& match = *client->Match;
    ASSERT_TRUE(match.section.ActiveInHierarchy());
    EXPECT_EQ(match.opponentPanel.name.Text(), "Bob Stone");

    // Ready sends the fleet in size order; the server fixes it and lets the user shoot first.
    Tap(match.readyButton.Object());
    EXPECT_EQ(NextLine(*peer).rfind("PLACE_SHIPS 2 ", 0), 0u);
    peer->SendLine("SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
    peer->SendLine("SHOOTING_STARTS YOU_FIRST");
    ASSERT_TRUE(StepUntil(
        [&] { return !match.gridBlocker.ActiveSelf() && match.board.shootingGrid.ActiveInHierarchy(); }));
    Tap(*match.board.cells[2 + 10 * 7]);
    EXPECT_EQ(NextLine(*peer), "SHOOT 2 7");

    // The result: the points are taken at once and counted on the result screen.
    peer->SendLine("MY_SHOT_RESULT False 2 7 False 0 0 0 False");
    peer->SendLine("GAME_RESULT True 120 145 1250 1225");
    ASSERT_TRUE(StepUntil([&] { return match.endGameScreen.Object().ActiveInHierarchy(); }));
    EXPECT_EQ(client->AccountService.myPoints, 145);

    // Play again closes the connection and searches anew from the lobby.
    engine.StepSeconds(3);
    Tap(match.playAgainButton.Object());
    EXPECT_TRUE(peer->WaitForPeerClose());
    EXPECT_TRUE(lobby.ActiveInHierarchy());
    engine.StepSeconds(0.2);
    auto again = game.NextConnection(5000ms);
    ASSERT_TRUE(again && again->WaitForHandshake());
    EXPECT_EQ(NextLine(*again).find("AUTH ann@example.com"), 3u);
    EXPECT_EQ(NextLine(*again), "FIND_MATCH");

    // Neither the token nor the session string ever reached the log.
    for (const auto& line : engine.platform.log.Lines()) {
        EXPECT_EQ(line.find(Token), std::string::npos) << line;
        EXPECT_EQ(line.find(Session), std::string::npos) << line;
    }
}

// The same way from the start screen to a shot, with the keyboard alone.
TEST_F(WholeClient, TheKeyboardAloneSignsInSearchesLaysTheFleetAndShoots) {
    auto& lobby = client->Lobby->lobbySection;
    ASSERT_TRUE(TabTo(client->Start->MultiPlayerButton.Object()));
    engine.PressKey(Key::Enter);
    ASSERT_TRUE(StepUntil([&] { return lobby.ActiveInHierarchy(); }));
    ASSERT_TRUE(TabTo(client->Lobby->randomOpponentButton.Object()));
    engine.PressKey(Key::Enter);
    engine.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    EXPECT_EQ(NextLine(*peer).find("AUTH ann@example.com"), 3u);
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(StepUntil([&] { return client->Lobby->startingMatchSection.ActiveInHierarchy(); }));
    engine.StepSeconds(3.1);
    auto& match = *client->Match;
    ASSERT_TRUE(match.section.ActiveInHierarchy());

    // The size 3 ship goes down a cell (or past what is in its way) and turns; the fleet stays legal.
    const Boat& ship = BoatHolder::RecordOf(*match.board.gameBoard.Boat3);
    const Boat before = ship;
    engine.PressKey(CharacterKey('3'));
    engine.PressKey(Key::Down);
    engine.PressKey(CharacterKey('r'));
    EXPECT_NE(std::tuple(ship.X, ship.Y, ship.IsHorizontal),
              std::tuple(before.X, before.Y, before.IsHorizontal));
    EXPECT_TRUE(GameValidator::ValidateBoatPlacement(match.board.gameBoard.GetBoats()));
    const auto shown = match.board.gameBoard.Boat3->LocalPosition();
    EXPECT_FLOAT_EQ(shown.x, static_cast<float>(LargeBoardMapping.XOf(ship.X)))
        << "the ship is shown where it lies";
    EXPECT_FLOAT_EQ(shown.y, static_cast<float>(LargeBoardMapping.YOf(ship.Y)));

    // Enter is Ready: the fleet goes out as laid.
    std::string expected = "PLACE_SHIPS";
    for (const auto& boat : match.board.gameBoard.GetBoats()) {
        expected += " " + std::to_string(boat->Size) + " " + std::to_string(boat->X) + " " +
                    std::to_string(boat->Y) + (boat->IsHorizontal ? " True" : " False");
    }
    engine.PressKey(Key::Enter);
    EXPECT_EQ(NextLine(*peer), expected);
    peer->SendLine("SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
    peer->SendLine("SHOOTING_STARTS YOU_FIRST");
    ASSERT_TRUE(StepUntil(
        [&] { return !match.gridBlocker.ActiveSelf() && match.board.shootingGrid.ActiveInHierarchy(); }));

    // The turn begins with the crosshair on the grid's centre; the arrows move it along, and Enter
    // shoots the cell under it.
    engine.Step();
    auto* shooting = match.board.shootingGrid.GetComponent<KeyboardShooting>();
    ASSERT_NE(shooting, nullptr);
    EXPECT_TRUE(shooting->Aiming());
    EXPECT_EQ(client->Keyboard.Focused(), nullptr);
    engine.PressKey(Key::Right);
    engine.PressKey(Key::Up);
    EXPECT_EQ(std::pair(shooting->AimX(), shooting->AimY()), std::pair(5, 3));
    EXPECT_TRUE(engine.renderer.Drew("Top")) << "the crosshair is drawn";
    engine.PressKey(Key::Enter);
    EXPECT_EQ(NextLine(*peer), "SHOOT 5 3");
}

} // namespace
} // namespace bf
