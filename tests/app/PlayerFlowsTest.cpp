#include "account/Services.h"
#include "app/GameScene.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackPeers.h"
#include "support/SignInReply.h"
#include "support/StepUntil.h"
#include "support/SteppedRead.h"
#include "support/TlsTestServer.h"
#include "ui/GenericButton.h"
#include "ui/NavigationHeader.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bf {
namespace {

using namespace std::chrono_literals;

// The whole client on a headless phone, with the account service and the game server on loopback
// peers and nothing remembered, played as a new player does: typed sign-in, lobby, matches.
class PlayerFlows : public testing::Test {
protected:
    static constexpr const char* Session = "flow-session-31c";

    static std::string SignedInReply(int points) {
        test::SignInReply reply(Session, "ann");
        reply.points = points;
        return reply.Json();
    }

    PlayerFlows() {
        test::ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& config = engine.platform.configuration;
        test::UseAccountService(config, account);
        test::UseGameServer(config, game);
        account.ReplyByPath({
            {"/login.php", {200, "OK", SignedInReply(1000)}},
            {"/game_register/register_device.php",
             {200, "OK", R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false}})"}},
        });
        client.emplace(engine.scene);
        engine.Step();
    }
    ~PlayerFlows() override {
        client.reset();
        Services::ResetInstance();
    }

    void Tap(const GameObject& object) { engine.Tap(object); }
    void Tap(const Component& component) { Tap(component.Object()); }
    void Escape() { engine.PressKey(Key::Escape); }
    bool StepUntil(const std::function<bool()>& condition) { return test::StepUntil(engine, condition, 5); }
    std::string NextLine(TlsTestServer::Connection& peer) {
        return test::ReadLineStepping(engine, peer).value_or("<nothing>");
    }
    bool Shown(const GameObject& object) const { return object.ActiveInHierarchy(); }

    // Taps a field, types the text on the keyboard it opened and finishes editing.
    void Type(const TextInputBehaviour& field, const std::string& text) {
        Tap(field);
        ASSERT_NE(engine.platform.keyboard.Last(), nullptr);
        engine.platform.keyboard.Last()->SetText(text);
        engine.platform.keyboard.Last()->Finish();
        engine.Step();
    }

    // From the start screen through the login screen, typing the name and the password.
    void SignIn() {
        auto& login = *client->Login;
        Tap(client->Start->MultiPlayerButton);
        ASSERT_TRUE(Shown(login.LoginSection));
        Type(login.Username.input, "ann@example.com");
        Type(login.Password.input, "s3cret!");
        Tap(login.LoginButton);
        ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->lobbySection); }));
    }

    // From the lobby's Play to the match screen; the returned peer has read AUTH and FIND_MATCH.
    std::shared_ptr<TlsTestServer::Connection> OpenMatch() {
        Tap(client->Lobby->randomOpponentButton);
        engine.StepSeconds(0.2);
        auto peer = game.NextConnection(5000ms);
        EXPECT_TRUE(peer && peer->WaitForHandshake());
        if (!peer) {
            return peer;
        }
        EXPECT_EQ(NextLine(*peer).find("AUTH ann@example.com"), 3u);
        EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
        peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
        EXPECT_TRUE(StepUntil([&] { return Shown(client->Lobby->startingMatchSection); }));
        engine.StepSeconds(3.1);
        EXPECT_TRUE(Shown(client->Match->section));
        return peer;
    }

    // Ready, the server's fleet and the user's first turn.
    void StartShooting(TlsTestServer::Connection& peer) {
        auto& match = *client->Match;
        Tap(match.readyButton);
        EXPECT_EQ(NextLine(peer).rfind("PLACE_SHIPS 2 ", 0), 0u);
        peer.SendLine("SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
        peer.SendLine("SHOOTING_STARTS YOU_FIRST");
        ASSERT_TRUE(
            StepUntil([&] { return !match.gridBlocker.ActiveSelf() && Shown(match.board.shootingGrid); }));
    }

    test::HttpsTestServer account;
    TlsTestServer game;
    HeadlessEngine engine;
    std::optional<GameScene> client;
};

// Escape in a running match asks to give up, as the give-up button does; a second Escape is the
// box's "Play on". The match is only left by confirming, which tells the server.
TEST_F(PlayerFlows, EscapeInARunningMatchAsksToGiveUpAndOnlyTheConfirmationLeavesIt) {
    SignIn();
    auto peer = OpenMatch();
    ASSERT_TRUE(peer);
    auto& match = *client->Match;
    for (const char* phase : {"placement", "shooting"}) {
        SCOPED_TRACE(phase);
        if (std::string(phase) == "shooting") {
            StartShooting(*peer);
        }
        Escape();
        EXPECT_TRUE(Shown(match.section));
        EXPECT_TRUE(Shown(match.giveUpBox));
        EXPECT_FALSE(Shown(client->Lobby->lobbySection));
        Escape();
        EXPECT_FALSE(Shown(match.giveUpBox)) << "the second Escape plays on";
        EXPECT_TRUE(Shown(match.section));
    }
    Escape();
    Tap(match.giveUpConfirmButton);
    EXPECT_EQ(NextLine(*peer), "GIVE_UP");
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));

    // The lobby has no way back: Escape leaves it where it is and reaches no earlier screen.
    Escape();
    Escape();
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
    EXPECT_FALSE(Shown(match.section));
    EXPECT_FALSE(Shown(client->Lobby->startingMatchSection));
}

// The menu key (a game controller's Start): in a match it opens and closes the match's menu and
// never gives up; in the lobby it opens the settings; elsewhere it takes the screen's way back, a
// box's first, and on the start screen, which has neither, it does nothing.
TEST_F(PlayerFlows, TheMenuKeyOpensTheMatchsMenuAndTheLobbysSettingsAndElsewhereGoesBack) {
    const auto menu = [this] { engine.PressKey(Key::Menu); };
    menu();
    EXPECT_TRUE(Shown(client->StartSection));
    EXPECT_TRUE(engine.platform.log.Contains("Menu: the shown screen has no menu"));

    SignIn();
    auto& lobby = client->Lobby->lobbySection;
    auto& settings = client->Settings->Settings.Section;
    menu();
    ASSERT_TRUE(Shown(settings));
    menu();
    ASSERT_TRUE(Shown(lobby)) << "the settings' way back";

    auto peer = OpenMatch();
    ASSERT_TRUE(peer);
    auto& match = *client->Match;
    for (const char* phase : {"placement", "shooting"}) {
        SCOPED_TRACE(phase);
        if (std::string(phase) == "shooting") {
            StartShooting(*peer);
        }
        menu();
        EXPECT_TRUE(Shown(match.menuBox));
        EXPECT_FALSE(Shown(match.giveUpBox));
        menu();
        EXPECT_FALSE(Shown(match.menuBox)) << "the second press closes it";
        // Over the give-up box the menu key is that box's "Play on".
        Escape();
        ASSERT_TRUE(Shown(match.giveUpBox));
        menu();
        EXPECT_FALSE(Shown(match.giveUpBox));
        EXPECT_FALSE(Shown(match.menuBox));
        EXPECT_TRUE(Shown(match.section));
    }
    Tap(*match.board.cells[2 + 10 * 7]);
    EXPECT_EQ(NextLine(*peer), "SHOOT 2 7") << "the first line since Ready: nothing was given up";

    // On the result the menu key is the way back to the lobby.
    peer->SendLine("GAME_RESULT True 1000 1016 1250 1234");
    ASSERT_TRUE(StepUntil([&] { return Shown(match.endGameScreen.Object()); }));
    menu();
    EXPECT_TRUE(Shown(lobby));
}

// Whatever box the last match ended under, the next one opens with none of them, and without the
// last result.
TEST_F(PlayerFlows, ANewMatchOpensWithoutTheLastMatchsBoxesOrResult) {
    SignIn();
    auto& match = *client->Match;
    {
        auto peer = OpenMatch();
        ASSERT_TRUE(peer);
        // The give-up box is open when the connection drops and the result arrives.
        Escape();
        ASSERT_TRUE(Shown(match.giveUpBox));
        peer->SendLine("GAME_RESULT False 1000 984 1250 1266");
        ASSERT_TRUE(StepUntil([&] { return Shown(match.endGameScreen.Object()); }));
        peer->Close();
        ASSERT_TRUE(StepUntil([&] { return Shown(match.messageDisconnected); }));
        Tap(match.disconnectedOkButton);
        ASSERT_TRUE(Shown(client->Lobby->lobbySection));
    }
    auto peer = OpenMatch();
    ASSERT_TRUE(peer);
    for (const GameObject* leftover :
         {&match.giveUpBox, &match.menuBox, &match.messageDisconnected, &match.endGameScreen.Object()}) {
        EXPECT_FALSE(Shown(*leftover)) << leftover->Name();
    }
    EXPECT_TRUE(match.readyButton.Object().ActiveSelf());
}

// Log out starts over at the login screen: nothing leads back into the account, and the form holds
// the remembered name but no password.
TEST_F(PlayerFlows, AfterLogOutEscapeCannotReachTheAccountAndTheFormHoldsNoPassword) {
    SignIn();
    auto& lobby = client->Lobby->lobbySection;
    auto& login = *client->Login;
    // A screen with a header goes back with Escape, as its back arrow does.
    Tap(client->Lobby->settingsButton);
    ASSERT_TRUE(Shown(client->Settings->Settings.Section));
    Escape();
    ASSERT_TRUE(Shown(lobby));

    Tap(client->Lobby->logoutButton);
    ASSERT_TRUE(Shown(login.LoginSection));
    EXPECT_FALSE(client->HeaderBar.ActiveSelf());
    EXPECT_EQ(NavigationMain::History.size(), 1u) << "the login screen is the history's root";
    EXPECT_EQ(login.Password.input.Title, "");
    EXPECT_EQ(login.Username.input.Title, "");
    for (int press = 0; press < 4; ++press) {
        Escape();
        EXPECT_TRUE(Shown(login.LoginSection));
        EXPECT_FALSE(Shown(lobby));
        EXPECT_FALSE(Shown(client->StartSection));
    }
}

// A form shown again starts empty: typing adds to nothing left from the last visit.
TEST_F(PlayerFlows, EveryFormShownAgainStartsEmpty) {
    SignIn();
    auto& settings = client->Settings->Settings;
    auto& change = client->Settings->ChangePassword;
    Tap(client->Lobby->settingsButton);
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Tap(settings.ChangePasswordButton);
        ASSERT_TRUE(Shown(change.Section));
        for (auto* field : {&change.CurrentPassword, &change.NewPassword, &change.ConfirmNewPassword}) {
            EXPECT_EQ(field->Title, "");
            Type(*field, "Skipper");
        }
        Escape();
        ASSERT_TRUE(Shown(settings.Section));
    }

    Escape();
    Tap(client->Lobby->logoutButton);
    auto& login = *client->Login;
    struct Form {
        GenericButton& opener;
        GameObject& section;
        std::vector<TextInputBehaviour*> fields;
    };
    const Form forms[] = {
        {login.CreateAccountButton,
         login.RegisterScreen,
         {&login.RegisterUsername.input, &login.RegisterEmail.input, &login.RegisterPassword.input}},
        {login.ForgotPasswordButton,
         client->Settings->ResetPassword.Section,
         {&client->Settings->ResetPassword.EmailField}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.section.Name());
        for (int visit = 0; visit < 2; ++visit) {
            Tap(form.opener);
            ASSERT_TRUE(Shown(form.section));
            for (auto* field : form.fields) {
                EXPECT_EQ(field->Title, "");
                Type(*field, "Skipper");
            }
            Escape();
            ASSERT_TRUE(Shown(login.LoginSection));
        }
    }
}

// Giving up leaves for the lobby at once; the server's result still arrives there and the lobby
// shows its points, with no result screen and no defeat sound.
TEST_F(PlayerFlows, AfterGivingUpTheLobbyShowsThePointsOfTheResult) {
    SignIn();
    ASSERT_EQ(client->Lobby->myPoints.Text(), "1000 points");
    auto peer = OpenMatch();
    ASSERT_TRUE(peer);
    auto& match = *client->Match;
    Tap(match.giveUpButton);
    Tap(match.giveUpConfirmButton);
    EXPECT_EQ(NextLine(*peer), "GIVE_UP");
    ASSERT_TRUE(Shown(client->Lobby->lobbySection));
    peer->SendLine("GAME_RESULT False 1000 984 1250 1266");
    ASSERT_TRUE(StepUntil([&] { return client->Lobby->myPoints.Text() == "984 points"; }));
    EXPECT_EQ(client->AccountService.myPoints, 984);
    EXPECT_TRUE(peer->WaitForPeerClose()) << "the connection ends with the result";
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
    EXPECT_FALSE(Shown(match.endGameScreen.Object()));
    EXPECT_FALSE(engine.platform.log.Contains("playing fail_game"));
}

// A match that ends while "Opponent found" shows (the opponent left) opens on its result rather than
// on a placement nobody will finish.
TEST_F(PlayerFlows, AResultArrivingOnTheWayToTheMatchIsShownWhenItOpens) {
    SignIn();
    Tap(client->Lobby->randomOpponentButton);
    engine.StepSeconds(0.2);
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    EXPECT_EQ(NextLine(*peer).find("AUTH ann@example.com"), 3u);
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->startingMatchSection); }));
    peer->SendLine("GAME_RESULT True 1000 1012 1250 1238");
    ASSERT_TRUE(StepUntil([&] { return engine.platform.log.Contains("COMMAND GAME_RESULT"); }));
    ASSERT_TRUE(Shown(client->Lobby->startingMatchSection));
    EXPECT_EQ(client->AccountService.myPoints, 1012);
    engine.StepSeconds(3.1);
    auto& match = *client->Match;
    ASSERT_TRUE(Shown(match.section));
    EXPECT_TRUE(Shown(match.endGameScreen.Object()));
    Tap(match.backButton);
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
    EXPECT_EQ(client->Lobby->myPoints.Text(), "1012 points");
}

// A refused sign-in says why; Escape is the box's OK, and then the login screen's back arrow.
TEST_F(PlayerFlows, ASignInErrorSaysWhyAndEscapeClosesItsBoxBeforeLeavingTheScreen) {
    account.ReplyByPath(
        {{"/login.php", {200, "OK", R"({"hasError":true,"error":"Wrong user name or password."})"}}});
    auto& login = *client->Login;
    Tap(client->Start->MultiPlayerButton);
    Type(login.Username.input, "ann@example.com");
    Type(login.Password.input, "typo");
    Tap(login.LoginButton);
    ASSERT_TRUE(StepUntil([&] { return Shown(login.LoginError.box); }));
    EXPECT_EQ(login.LoginError.box.Find("Text")->GetComponent<TextDisplay>()->Text(),
              "Wrong user name or password.");
    Escape();
    EXPECT_FALSE(Shown(login.LoginError.box));
    EXPECT_TRUE(Shown(login.LoginSection));
    Escape();
    EXPECT_TRUE(Shown(client->StartSection));
}

// The server gone after a give-up, before its result: the lobby stays as it is, and the next search
// is not ended by the old connection's loss.
TEST_F(PlayerFlows, AConnectionLostBeforeTheGivenUpResultLeavesTheNextSearchAlone) {
    SignIn();
    auto peer = OpenMatch();
    ASSERT_TRUE(peer);
    auto& match = *client->Match;
    Tap(match.giveUpButton);
    Tap(match.giveUpConfirmButton);
    EXPECT_EQ(NextLine(*peer), "GIVE_UP");
    peer->Close();
    Tap(client->Lobby->randomOpponentButton);
    engine.StepSeconds(0.2);
    auto again = game.NextConnection(5000ms);
    ASSERT_TRUE(again && again->WaitForHandshake());
    EXPECT_EQ(NextLine(*again).find("AUTH ann@example.com"), 3u);
    EXPECT_EQ(NextLine(*again), "FIND_MATCH");
    engine.StepSeconds(0.5);
    EXPECT_TRUE(Shown(client->Lobby->searchGameModal)) << "the search goes on";
    EXPECT_FALSE(Shown(match.messageDisconnected));
    again->SendLine("MATCH_FOUND Cy 5 990");
    ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->startingMatchSection); }));
}

// The connection lost mid-match: under "Reconnecting..." Escape and the shade's own button ask to
// give up, as in a running match, and "Play on" keeps reconnecting. Confirming leaves for the lobby
// at once; the seat is then given up on the first connection made within the window ("GIVE_UP"
// right after "AUTH"), whose resume lines show nothing: the reconnection's own, closed once the
// result has brought the points, or a search started meanwhile, which goes on to its match.
TEST_F(PlayerFlows, WhileReconnectingTheUserMayGiveUpAndTheSeatIsGivenUpOnTheNextConnection) {
    SignIn();
    auto& match = *client->Match;
    auto& lobby = *client->Lobby;
    for (const bool search : {false, true}) {
        SCOPED_TRACE(search ? "a search gives it up" : "the reconnection gives it up");
        auto peer = OpenMatch();
        ASSERT_TRUE(peer);
        StartShooting(*peer);
        peer->CloseWithoutNotify();
        ASSERT_TRUE(StepUntil([&] { return Shown(match.reconnectingPopup); }));
        Escape();
        EXPECT_TRUE(Shown(match.giveUpBox)) << "above the shade";
        Escape();
        EXPECT_FALSE(Shown(match.giveUpBox));
        EXPECT_TRUE(Shown(match.reconnectingPopup)) << "still reconnecting";
        Tap(match.reconnectingGiveUpButton);
        ASSERT_TRUE(Shown(match.giveUpBox));
        Tap(match.giveUpConfirmButton);
        EXPECT_TRUE(Shown(lobby.lobbySection));
        EXPECT_FALSE(Shown(match.section));
        EXPECT_FALSE(Shown(match.reconnectingPopup));

        if (search) {
            Tap(lobby.randomOpponentButton);
        }
        engine.StepSeconds(0.6);
        auto again = game.NextConnection(5000ms);
        ASSERT_TRUE(again && again->WaitForHandshake());
        EXPECT_EQ(NextLine(*again).find("AUTH ann@example.com"), 3u);
        EXPECT_EQ(NextLine(*again), "GIVE_UP");
        EXPECT_EQ(NextLine(*again), search ? "FIND_MATCH" : "RESUME_MATCH");
        again->SendLine("MATCH_RESUME Bob+Stone 3 1250 SHOOTING YOU 15000 0");
        again->SendLine("RESUME_FLEET 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True");
        again->SendLine("RESUME_END");
        again->SendLine("GAME_RESULT False 1000 984 1250 1266 give_up");
        ASSERT_TRUE(StepUntil([&] { return lobby.myPoints.Text() == "984 points"; }));
        EXPECT_FALSE(Shown(match.section)) << "the resume lines show nothing";
        EXPECT_FALSE(Shown(match.endGameScreen.Object()));
        if (search) {
            EXPECT_TRUE(Shown(lobby.searchGameModal)) << "the search goes on";
            again->SendLine("MATCH_FOUND Cy 5 990");
            ASSERT_TRUE(StepUntil([&] { return Shown(lobby.startingMatchSection); }));
            engine.StepSeconds(3.1);
            ASSERT_TRUE(Shown(match.section));
            Tap(match.giveUpButton);
            Tap(match.giveUpConfirmButton);
            EXPECT_EQ(NextLine(*again), "GIVE_UP") << "a usual give-up again";
            again->SendLine("GAME_RESULT False 984 970 990 1004 give_up");
            ASSERT_TRUE(StepUntil([&] { return lobby.myPoints.Text() == "970 points"; }));
        }
        EXPECT_TRUE(again->WaitForPeerClose()) << "the connection ends with the result";
        client->AccountService.myPoints = 1000;
    }
}

} // namespace
} // namespace bf
