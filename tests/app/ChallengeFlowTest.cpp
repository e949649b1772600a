// Challenges between friends on the whole client against a scripted game server: the lobby's own
// connection, the box over the lobby and the result screen, the challenger's one line.
#include "account/Services.h"
#include "app/GameScene.h"
#include "match/ChallengeBox.h"
#include "match/GameFinish.h"
#include "platform/Configuration.h"
#include "platform/Displays.h"
#include "platform/headless/HeadlessEngine.h"
#include "screens/FriendsScreen.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackPeers.h"
#include "support/SignInReply.h"
#include "support/StepUntil.h"
#include "support/SteppedRead.h"
#include "support/TlsTestServer.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace bf {
namespace {

using namespace std::chrono_literals;

// Runs the whole client against a loopback account service and a game server whose lines each test
// writes by hand. A test signs in through SignInToTheLobby, then sends server lines on the
// connection it returns and reads the client's answers there.
class ChallengeFlow : public testing::Test {
protected:
    // The servers' addresses, the lobby connection setting and the scripted replies are all in
    // place before the client is built; client is optional so that its construction can wait for
    // them.
    ChallengeFlow() {
        test::ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& config = engine.platform.configuration;
        test::UseAccountService(config, account);
        test::UseGameServer(config, game);
        config.Set(Configuration::ServerLobbyConnection, "true");
        // Bob Stone is online and Cy is not, which decides who gets a challenge button on the
        // friends screen.
        account.ReplyByPath({
            {"/login.php", {200, "OK", test::SignInReply("challenge-session", "ann").Json()}},
            {"/game_register/register_device.php",
             {200, "OK", R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false}})"}},
            {"/friends_list.php",
             {200, "OK",
              R"({"hasError":false,"friends":[{"username":"Bob Stone","email":"Bob Stone","avatar":3,"points":1250,"online":true},)"
              R"({"username":"Cy","email":"Cy","avatar":1,"points":990,"online":false}]})"}},
        });
        client.emplace(engine.scene);
        engine.Step();
    }
    // The client goes first, while the engine and the Services instance it works with still exist;
    // the instance is then dropped so that the next test starts with a new one.
    ~ChallengeFlow() override {
        client.reset();
        Services::ResetInstance();
    }

    void Tap(const GameObject& object) { engine.Tap(object); }
    void Tap(const Component& component) { Tap(component.Object()); }
    bool Shown(const GameObject& object) const { return object.ActiveInHierarchy(); }
    bool StepUntil(const std::function<bool()>& condition) { return test::StepUntil(engine, condition, 5); }
    // Frames run while waiting, since the client sends from its frames. A line that never comes
    // turns into a text that no expectation matches, so the failure shows what was missing.
    std::string NextLine(TlsTestServer::Connection& peer) {
        return test::ReadLineStepping(engine, peer).value_or("<nothing>");
    }
    // The tap opens a keyboard, which is then the last one; the closing step lets the field take
    // over the finished text.
    void Type(const TextInputBehaviour& field, const std::string& text) {
        Tap(field);
        engine.platform.keyboard.Last()->SetText(text);
        engine.platform.keyboard.Last()->Finish();
        engine.Step();
    }
    // Signs in and takes the lobby's connection, which has sent AUTH and nothing else.
    std::shared_ptr<TlsTestServer::Connection> SignInToTheLobby() {
        auto& login = *client->Login;
        Tap(client->Start->MultiPlayerButton);
        Type(login.Username.input, "ann@example.com");
        Type(login.Password.input, "s3cret!");
        Tap(login.LoginButton);
        EXPECT_TRUE(StepUntil([&] { return Shown(client->Lobby->lobbySection); }));
        auto peer = game.NextConnection(5000ms);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded here and the caller must check the returned pointer before using it.
        EXPECT_TRUE(peer && peer->WaitForHandshake());
        if (peer) {
            // Searched for within the line and not compared whole, because the AUTH line also
            // carries a byte order mark in front and the version and platform behind.
            EXPECT_NE(NextLine(*peer).find("AUTH ann@example.com challenge-session"), std::string::npos);
        }
        return peer;
    }
    // Looks before each press, so a button that already has the focus needs none. The limit of 40
    // presses ends the loop when the button is not reachable by Tab.
    bool FocusByTab(const GenericButton& button) {
        for (int press = 0; press < 40; ++press) {
            if (client->Keyboard.Focused() == &button) {
                return true;
            }
            engine.PressKey(Key::Tab);
        }
        return false;
    }
    ChallengeBoxBuilder::Objects& Box() { return *client->Challenges; }
    std::string BoxText() { return Box().Box.Find("Text")->GetComponent<TextDisplay>()->Text(); }
    std::string Countdown() { return Box().Box.Find("Countdown")->GetComponent<TextDisplay>()->Text(); }

    test::HttpsTestServer account;
    TlsTestServer game;
    HeadlessEngine engine;
    std::optional<GameScene> client;
};

TEST_F(ChallengeFlow, AChallengeInTheLobbyIsAcceptedByKeyboardAndLeadsToTheMatch) {
    auto peer = SignInToTheLobby();
    ASSERT_TRUE(peer);
    // Waits 200 ms for a line that must not come: a FIND_MATCH here would put the user into a
    // search merely for being in the lobby.
    EXPECT_FALSE(peer->ReadLine(200ms)) << "the lobby's connection does not search";
    // Names travel form-encoded, with a plus for the space, and the number is the seconds left to
    // answer. The box shows the decoded name, and the answer below carries the encoded one again.
    peer->SendLine("CHALLENGED Bob+Stone 20");
    ASSERT_TRUE(StepUntil([&] { return Shown(Box().Box); }));
    EXPECT_EQ(BoxText(), "Bob Stone challenges you");
    EXPECT_EQ(Countdown(), "20");
    engine.StepSeconds(5);
    // The client counts by itself: 20 less 5 seconds of frames is 15, with no further line from
    // the server.
    EXPECT_EQ(Countdown(), "15");
    ASSERT_TRUE(FocusByTab(Box().AcceptButton)) << "the box's buttons take the focus over the lobby's";
    engine.PressKey(Key::Enter);
    EXPECT_EQ(NextLine(*peer), "ACCEPT_CHALLENGE Bob+Stone");
    EXPECT_FALSE(Shown(Box().Box));
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->startingMatchSection); }));
    // The match found screen stays for three seconds, so 3.1 lands just after the change to the
    // match.
    engine.StepSeconds(3.1);
    EXPECT_TRUE(Shown(client->Match->section));
    EXPECT_TRUE(Shown(client->Match->readyButton.Object()));
}

TEST_F(ChallengeFlow, TheBoxClosesOnDeclineOnTheServersWordAndWhenItsTimeRunsOut) {
    auto peer = SignInToTheLobby();
    ASSERT_TRUE(peer);
    // Escape declines.
    peer->SendLine("CHALLENGED Bob+Stone 20");
    ASSERT_TRUE(StepUntil([&] { return Shown(Box().Box); }));
    engine.PressKey(Key::Escape);
    EXPECT_EQ(NextLine(*peer), "DECLINE_CHALLENGE Bob+Stone");
    EXPECT_FALSE(Shown(Box().Box));
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
    // Withdrawn: only the challenge shown closes.
    peer->SendLine("CHALLENGED Bob+Stone 20");
    ASSERT_TRUE(StepUntil([&] { return Shown(Box().Box); }));
    peer->SendLine("CHALLENGE_CLOSED Cy");
    peer->SendLine("CHALLENGE_CLOSED Bob+Stone");
    // Waits for the log to show that the last line was handled; only then does the state of the
    // box say anything about it.
    ASSERT_TRUE(
        StepUntil([&] { return engine.platform.log.Contains("COMMAND CHALLENGE_CLOSED Bob+Stone"); }));
    EXPECT_FALSE(Shown(Box().Box));
    // Run out: the box goes at its last second without waiting for the server.
    peer->SendLine("CHALLENGED Bob+Stone 20");
    ASSERT_TRUE(StepUntil([&] { return Shown(Box().Box); }));
    // The countdown rounds up: after 19.5 of 20 seconds half a second is left and it reads 1.
    // Another 0.6 makes 20.1, past the end, and the box is gone.
    engine.StepSeconds(19.5);
    EXPECT_TRUE(Shown(Box().Box));
    EXPECT_EQ(Countdown(), "1");
    engine.StepSeconds(0.6);
    EXPECT_FALSE(Shown(Box().Box));
    // Malformed challenges open nothing.
    for (const char* line : {"CHALLENGED", "CHALLENGED Bob+Stone", "CHALLENGED Bob+Stone 0",
                             "CHALLENGED %00Bob 20", "CHALLENGED %FF 20", "CHALLENGED Bob+Stone ten"}) {
        peer->SendLine(line);
    }
    // Lines on one connection are handled in order, so once PING is in the log the six before it
    // have been dealt with, and a closed box is a result and not just a delay.
    peer->SendLine("PING");
    ASSERT_TRUE(StepUntil([&] { return engine.platform.log.Contains("COMMAND PING"); }));
    EXPECT_FALSE(Shown(Box().Box));
    // One entry for each line: no name, no seconds, zero seconds, a name starting with a NUL byte,
    // a name whose byte FF is not valid UTF-8, and seconds that are not a number.
    EXPECT_EQ(engine.platform.log.Count("Dropped a malformed CHALLENGED line"), 6);
}

TEST_F(ChallengeFlow, AChallengeAcceptedOnTheResultScreenStartsTheNextMatchFromThere) {
    auto lobbyPeer = SignInToTheLobby();
    ASSERT_TRUE(lobbyPeer);
    // A search replaces the lobby's connection with its own.
    Tap(client->Lobby->randomOpponentButton);
    engine.StepSeconds(0.2);
    // The next connection the server accepts is the search's own. From here on the test talks
    // through peer, and lobbyPeer must give nothing more.
    auto peer = game.NextConnection(5000ms);
    ASSERT_TRUE(peer && peer->WaitForHandshake());
    EXPECT_NE(NextLine(*peer).find("AUTH "), std::string::npos);
    EXPECT_EQ(NextLine(*peer), "FIND_MATCH");
    EXPECT_FALSE(lobbyPeer->ReadLine(500ms)) << "closed";
    peer->SendLine("MATCH_FOUND Cy 1 990");
    ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->startingMatchSection); }));
    engine.StepSeconds(3.1);
    // The result comes straight after the match opened, with no ships placed and no shot fired,
    // which brings up the result screen by the shortest way.
    peer->SendLine("GAME_RESULT True 1000 1016 990 974 give_up");
    ASSERT_TRUE(StepUntil([&] { return Shown(client->Match->endGameScreen.Object()); }));
    peer->SendLine("CHALLENGED Bob+Stone 20");
    ASSERT_TRUE(StepUntil([&] { return Shown(Box().Box); }));
    Tap(Box().AcceptButton);
    // The answer goes out on the connection that carried the finished match, which therefore has
    // to stay open while the result is shown.
    EXPECT_EQ(NextLine(*peer), "ACCEPT_CHALLENGE Bob+Stone");
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->startingMatchSection); }));
    EXPECT_FALSE(Shown(client->Match->section));
    // Asks for the object's own state, because with the match section hidden it would count as not
    // shown in any case. Left active, it would reappear over the next match as soon as the section
    // is shown.
    EXPECT_FALSE(client->Match->endGameScreen.Object().ActiveSelf());
    engine.StepSeconds(3.1);
    ASSERT_TRUE(Shown(client->Match->section));
    EXPECT_TRUE(Shown(client->Match->readyButton.Object())) << "a new placement";
    EXPECT_FALSE(client->Match->endGameScreen.Object().ActiveSelf());
    Tap(client->Match->readyButton);
    // Only the start of the line is compared, as the fleet's positions do not matter here; the
    // fleet is sent smallest ship first, hence the 2.
    EXPECT_EQ(NextLine(*peer).rfind("PLACE_SHIPS 2 ", 0), 0u) << "the same connection carries the new match";
}

TEST_F(ChallengeFlow, TheChallengerAsksAnOnlineFriendAndReadsHowItWentInOneLine) {
    auto peer = SignInToTheLobby();
    ASSERT_TRUE(peer);
    auto& friends = *client->Friends;
    Tap(*client->FriendsButton);
    // The second row appearing means the list's reply has arrived and both friends are laid out,
    // in the order of the reply: index 0 is Bob Stone and 1 is Cy.
    ASSERT_TRUE(StepUntil([&] { return Shown(*friends.Controller.rows[1].object); }));
    EXPECT_TRUE(Shown(friends.ChallengeButtons[0]->Object())) << "Bob Stone is online";
    EXPECT_FALSE(Shown(friends.ChallengeButtons[1]->Object())) << "Cy is ashore";
    auto& notice = Box().NoticeText;
    Tap(*friends.ChallengeButtons[0]);
    EXPECT_EQ(NextLine(*peer), "CHALLENGE Bob+Stone");
    // This text is there before the server has answered; CHALLENGE_SENT then replaces it with the
    // waiting text and starts the countdown, which reads 18 after two seconds.
    EXPECT_EQ(notice.Text(), "Challenging Bob Stone...");
    peer->SendLine("CHALLENGE_SENT Bob+Stone 20");
    ASSERT_TRUE(StepUntil([&] { return notice.Text().find("Waiting") != std::string::npos; }));
    EXPECT_EQ(notice.Text(), "Challenge sent to Bob Stone. Waiting for an answer... 20");
    engine.StepSeconds(2);
    EXPECT_EQ(notice.Text(), "Challenge sent to Bob Stone. Waiting for an answer... 18");
    // The last word of the line chooses the sentence. A word the client does not know, even with
    // more words behind it, and a missing word both get the general sentence, so a newer server's
    // reasons still read sensibly.
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"CHALLENGE_REFUSED Bob+Stone declined", "Bob Stone declined your challenge."},
        {"CHALLENGE_REFUSED Bob+Stone TIMEOUT", "Bob Stone did not answer in time."},
        {"CHALLENGE_REFUSED Bob+Stone busy", "Bob Stone is in a match right now."},
        {"CHALLENGE_REFUSED Bob+Stone offline", "Bob Stone is not on the game server right now."},
        {"CHALLENGE_REFUSED Bob+Stone not_friend", "Bob Stone has not added you as a friend."},
        {"CHALLENGE_REFUSED Bob+Stone too_often", "Too many challenges. Wait a moment and try again."},
        {"CHALLENGE_REFUSED Bob+Stone a_later_word more", "Bob Stone cannot take your challenge now."},
        // Each text differs from the one before, so that each wait sees its own line handled.
        {"CHALLENGE_REFUSED Bob+Stone pending", "You have a challenge open already."},
        {"CHALLENGE_REFUSED Bob+Stone", "Bob Stone cannot take your challenge now."},
    };
    for (const auto& c : cases) {
        peer->SendLine(c.line);
        EXPECT_TRUE(StepUntil([&] { return notice.Text() == c.text; })) << c.line << ": " << notice.Text();
    }
    EXPECT_TRUE(Shown(Box().Notice));
    // The time runs from the last text set, the final case of the table; a tenth of a second more
    // puts the check just past it.
    engine.StepSeconds(ChallengeBox::NoticeSeconds + 0.1);
    EXPECT_FALSE(Shown(Box().Notice));

    // Accepted: the match starts from the friends screen, which is left.
    Tap(*friends.ChallengeButtons[0]);
    EXPECT_EQ(NextLine(*peer), "CHALLENGE Bob+Stone");
    peer->SendLine("MATCH_FOUND Bob+Stone 3 1250");
    ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->startingMatchSection); }));
    EXPECT_FALSE(Shown(friends.Section));
    // MATCH_FOUND takes the place of an answer to the challenge, so it must also clear the
    // challenger's line, which would otherwise stay over the match.
    EXPECT_FALSE(Shown(Box().Notice));
}

} // namespace
} // namespace bf
