#pragma once

#include "app/ChatPanelBuilder.h"
#include "app/MatchScreenBuilder.h"

#include "account/Services.h"
#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "board/GameBoard.h"
#include "board/MiniBoard.h"
#include "common/GameValidator.h"
#include "match/Chat.h"
#include "match/GameFinish.h"
#include "match/GamePlayController.h"
#include "match/LoggedIncontroller.h"
#include "match/TimerIndicator.h"
#include "net/MultiplayerGameManager.h"
#include "platform/AudioSource.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "sound/AudioParamteres.h"
#include "sound/SoundManager.h"
#include "support/BoatPrinting.h"
#include "support/ClientStatics.h"
#include "support/LoopbackPeers.h"
#include "support/StepUntil.h"
#include "support/SteppedRead.h"
#include "support/TlsTestServer.h"
#include "ui/BasicAvatar.h"
#include "ui/BasicProgressbar.h"
#include "ui/GamePlayAvatar.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bf::test {

using namespace std::chrono_literals;

inline constexpr const char* Bom = "\xEF\xBB\xBF";

// The match screen in a headless scene on a 1080 x 1920 phone, with the lobby it returns to, the
// session manager pointed at a loopback game server, a signed-in user and a sound manager that
// knows the match's sounds. The lobby's own screen is another part of the scene; here it is a bare
// section with its controller and search modal.
class MatchScreenFixture : public testing::Test {
protected:
    MatchScreenFixture() {
        ResetClientStatics();
        engine.scene.MainCamera().orthographicSize = 1920.0f / (1080.0f / 1536.0f) * 0.5f / 100.0f;
        engine.scene.GetInput().SetMobile(true);
        auto& config = engine.platform.configuration;
        UseGameServer(config, server);
        config.Set(Configuration::Version, "2.0.1");

        engine.scene.CreateObject("System").AddComponent<NavigationMain>();
        BuildSound();
        auto& session = engine.scene.CreateObject("Session");
        services = &session.AddComponent<Services>();
        services->email = "ann@example.test";
        services->sessionString = "S3SS10N";
        services->myUsername = "Ann";
        services->myAvatar = 2;
        services->myPoints = 1090;
        services->ServerSettings = {30, 60, 10, 20};
        manager = &session.AddComponent<MultiplayerGameManager>();
        manager->services = services;

        auto& screens = engine.scene.CreateObject("Screens");
        lobbySection = &screens.CreateChild("LoggedInScreen");
        lobby = &lobbySection->AddComponent<LoggedIncontroller>();
        lobby->multiplayerGameManager = manager;
        lobby->SearchGameModal = &lobbySection->CreateChild("SearchGameModal");
        lobby->SearchGameModal->SetActive(false);

        match.emplace(MatchScreenBuilder::Build(screens, {.multiplayerGameManager = manager,
                                                          .services = services,
                                                          .loggedIncontroller = lobby,
                                                          .loggedInScreen = lobbySection}));
        chatPanel.emplace(ChatPanelBuilder::Build(match->chatHolder));
        MatchScreenBuilder::AttachChat(*match, *chatPanel, manager);
        engine.Step();
    }

    void BuildSound() {
        auto& object = engine.scene.CreateObject("SoundManager");
        object.AddComponent<AudioSource>();
        sound = &object.AddComponent<SoundManager>();
        for (const char* name : {"shot_missed", "ship_break_progress", "ship_sink", "win_game", "fail_game",
                                 "ring", "found_game", "ship_snap_back"}) {
            sound->SoundEffects.push_back({name, name, 1});
        }
        for (int clip = 1; clip <= 4; ++clip) {
            for (int avatar : {3, 5}) {
                const std::string name = "avatar" + std::to_string(avatar) + "_sound" + std::to_string(clip);
                sound->SoundEffects.push_back({name, name, 1});
            }
        }
        auto& musicObject = object.CreateChild("LevelMusic");
        music = &musicObject.AddComponent<AudioSource>("level_music", 0, true);
        musicObject.AddComponent<AudioParamteres>().PlayOnActivation = true;
        sound->LevelMusics.push_back({"LevelMusic", music});
        engine.platform.audio.SetClipLength("level_music", 300);
    }

    // Steps frames until the condition holds or five seconds of wall time have passed.
    bool StepUntil(const std::function<bool()>& done) { return test::StepUntil(engine, done, 5); }

    // Sends server lines and steps until the last one has been dispatched.
    void Serve(std::initializer_list<std::string_view> lines) {
        // Every line is logged as "COMMAND " and its command word when it is dispatched.
        const auto word = [](std::string_view line) {
            return "COMMAND " + std::string(line.substr(0, line.find(' ')));
        };
        const std::string last = word(*(lines.end() - 1));
        int expected = engine.platform.log.Count(last);
        for (auto line : lines) {
            peer->SendLine(line);
            expected += word(line) == last ? 1 : 0;
        }
        ASSERT_TRUE(StepUntil([&] { return engine.platform.log.Count(last) >= expected; }))
            << "waiting for " << *(lines.end() - 1);
    }

    // A finger touches the object's centre and lifts again.
    void Tap(const GameObject& object) { engine.Tap(object); }

    std::string NextLine() { return peer->ReadLine().value_or("<nothing>"); }

    // The lobby's search: the connection, "AUTH" and "FIND_MATCH", then "MATCH_FOUND".
    std::shared_ptr<TlsTestServer::Connection> Search() {
        lobby->onRandomOpponentClicked();
        engine.StepSeconds(0.12);
        auto connection = server.NextConnection();
        EXPECT_TRUE(connection && connection->WaitForHandshake());
        if (!connection) {
            return connection;
        }
        EXPECT_EQ(test::ReadLineStepping(engine, *connection).value_or(""),
                  std::string(Bom) + "AUTH ann@example.test S3SS10N 2.0.1 ios");
        EXPECT_EQ(test::ReadLineStepping(engine, *connection).value_or(""), "FIND_MATCH");
        return connection;
    }

    // From the lobby's search to the match screen, as the "match found" screen leads there.
    void OpenMatch() {
        peer = Search();
        ASSERT_TRUE(peer);
        peer->SendLine("MATCH_FOUND Bo+R%C3%A9gis 4 1234");
        ASSERT_TRUE(StepUntil([&] { return manager->Opponent.has_value(); }));
        // What the lobby and its "match found" screen do on the way.
        lobby->SearchGameModal->SetActive(false);
        NavigationMain::NavigateTo(match->section, *lobbySection, false, "");
        engine.Step();
    }

    // The server fixes a known fleet.
    void FixFleet() { Serve({"SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 False 5 9 0 False"}); }

    GamePlayController& Controller() { return match->controller; }
    GameObject& Cell(int x, int y) { return *match->board.cells[static_cast<std::size_t>(x + 10 * y)]; }
    BoardSquare& Square(int x, int y) { return *Cell(x, y).GetComponent<BoardSquare>(); }
    BoardSquare& MiniSquare(int x, int y) { return *match->board.miniBoard.GetSquareByPos(x, y); }
    bool Blocked() { return match->gridBlocker.ActiveSelf(); }
    bool Played(const std::string& name) { return engine.platform.log.Contains("playing " + name); }
    int PlayedCount(const std::string& name) { return engine.platform.log.Count("playing " + name); }
    AudioParametersStatus MusicStatus() { return sound->StatusOf(*music); }
    const Boat& Ship(int size) {
        return BoatHolder::RecordOf(*match->board.ships[static_cast<std::size_t>(size - 2)]);
    }

    TlsTestServer server;
    HeadlessEngine engine;
    Services* services = nullptr;
    MultiplayerGameManager* manager = nullptr;
    SoundManager* sound = nullptr;
    AudioSource* music = nullptr;
    GameObject* lobbySection = nullptr;
    LoggedIncontroller* lobby = nullptr;
    std::optional<MatchScreenBuilder::Objects> match;
    std::optional<ChatPanelBuilder::Objects> chatPanel;
    std::shared_ptr<TlsTestServer::Connection> peer;
};

} // namespace bf::test
