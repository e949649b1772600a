// The lobby's ways to the screens about past matches and other players, on the whole client.
#include "account/Services.h"
#include "app/GameScene.h"
#include "platform/Configuration.h"
#include "platform/headless/HeadlessEngine.h"
#include "screens/FriendsScreen.h"
#include "screens/MatchHistory.h"
#include "screens/MatchReplay.h"
#include "support/ClientStatics.h"
#include "support/HttpsTestServer.h"
#include "support/LoopbackPeers.h"
#include "support/SignInReply.h"
#include "support/StepUntil.h"
#include "support/TlsTestServer.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/NavigationHeader.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <optional>

namespace bf {
namespace {

// Runs the whole client against local account and game servers. The account server answers each
// path with a fixed reply: one past match with Bob, one friend, also Bob, and a replay holding a
// single shot. The tests therefore look at the first row of each list and count the replay's steps
// from 0 to 1.
class SocialScreens : public testing::Test {
protected:
    SocialScreens() {
        // First of all, so that nothing an earlier test left in the client's static state reaches
        // this one.
        test::ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& config = engine.platform.configuration;
        test::UseAccountService(config, account);
        test::UseGameServer(config, game);
        account.ReplyByPath({
            {"/login.php", {200, "OK", test::SignInReply("social-session", "ann").Json()}},
            {"/game_register/register_device.php",
             {200, "OK", R"({"hasError":false,"device_id":41,"release_manager":{"update_required":false}})"}},
            {"/match_history.php",
             {200, "OK",
              R"({"hasError":false,"matches":[{"id":3,"opponent":"Bob","opponentAvatar":1,"outcome":"won",)"
              R"("ending":"sunk","pointsBefore":1000,"pointsAfter":1016,"shots":40,"date":"2027-01-02T07:00:00Z"}]})"}},
            {"/friends_list.php",
             {200, "OK",
              R"({"hasError":false,"friends":[{"username":"Bob","email":"Bob","avatar":1,"points":990,"online":true}]})"}},
            {"/match_replay.php",
             {200, "OK",
              R"({"hasError":false,"match":{"id":3,"opponent":"Bob","opponentAvatar":1,"outcome":"won",)"
              R"("ending":"sunk","pointsBefore":1000,"pointsAfter":1016,"date":"2027-01-02T07:00:00Z",)"
              R"("myFleet":"2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",)"
              R"("opponentFleet":"2 9 0 False 3 8 0 False 4 7 0 False 5 6 0 False",)"
              R"("shots":[{"mine":true,"x":9,"y":0,"hit":true,"sunk":false,"automatic":false,"ms":900}]}})"}},
        });
        // Built only now, when the input mode, the servers' addresses and the replies are in
        // place, so the client finds them from its first frame.
        client.emplace(engine.scene);
        engine.Step();
    }
    ~SocialScreens() override {
        // The members would be destroyed only after this body, so the client is ended by hand: it
        // must be gone before the services it uses are reset.
        client.reset();
        Services::ResetInstance();
    }

    void Tap(const GameObject& object) { engine.Tap(object); }
    void Tap(const Component& component) { Tap(component.Object()); }
    bool Shown(const GameObject& object) const { return object.ActiveInHierarchy(); }
    bool StepUntil(const std::function<bool()>& condition) { return test::StepUntil(engine, condition, 5); }
    void Type(const TextInputBehaviour& field, const std::string& text) {
        Tap(field);
        // Tapping the field is what opens the keyboard; without one the lines below would follow a
        // null pointer. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(engine.platform.keyboard.Last(), nullptr);
        engine.platform.keyboard.Last()->SetText(text);
        engine.platform.keyboard.Last()->Finish();
        // A frame for the field to take over the finished text before the next tap.
        engine.Step();
    }
    void SignIn() {
        auto& login = *client->Login;
        Tap(client->Start->MultiPlayerButton);
        Type(login.Username.input, "ann@example.com");
        Type(login.Password.input, "s3cret!");
        Tap(login.LoginButton);
        // The lobby opens only once the server's reply has come in, so frames are run until it
        // shows.
        ASSERT_TRUE(StepUntil([&] { return Shown(client->Lobby->lobbySection); }));
    }
    // Tabs until the button holds the focus; false when a round of the screen's buttons never reaches it.
    bool FocusByTab(const GenericButton& button) {
        // The focus is looked at before each press, so a button that already holds it costs no
        // press, and one reached by the 29th still counts. The limit ends the search when the
        // focus goes round without ever reaching the button.
        for (int press = 0; press < 30; ++press) {
            if (client->Keyboard.Focused() == &button) {
                return true;
            }
            engine.PressKey(Key::Tab);
        }
        return false;
    }

    // The servers are declared before the engine and the client, and so are destroyed after them:
    // nothing of the client outlives the server it talks to.
    test::HttpsTestServer account;
    TlsTestServer game;
    HeadlessEngine engine;
    std::optional<GameScene> client;
};

TEST_F(SocialScreens, HistoryIsReachedFromTheLobbyByKeyboardAndLeftWithEscape) {
    SignIn();
    auto& history = *client->History;
    ASSERT_TRUE(FocusByTab(*client->HistoryButton));
    engine.PressKey(Key::Enter);
    ASSERT_TRUE(Shown(history.Section));
    EXPECT_EQ(client->Header.TextField->Text(), "History");
    // The section shows at once, but its rows wait for the server's reply.
    ASSERT_TRUE(StepUntil([&] { return Shown(*history.Controller.rows[0].object); }));
    // Put together from the reply's fields: the outcome "won", the opponent "Bob" and the ending
    // "sunk".
    EXPECT_EQ(history.Controller.rows[0].title->Text(), "Victory over Bob: their fleet sunk");
    engine.PressKey(Key::Escape);
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
    EXPECT_FALSE(Shown(history.Section));

    // And by touch, then on to a row's replay, and back by Escape one screen at a time.
    Tap(*client->HistoryButton);
    ASSERT_TRUE(StepUntil([&] { return Shown(*history.Controller.rows[0].object); }));
    Tap(*history.Controller.rows[0].object);
    auto& replay = *client->Replay;
    ASSERT_TRUE(Shown(replay.Section));
    EXPECT_EQ(client->Header.TextField->Text(), "Replay");
    // The replay starts by itself when it opens. It has one shot, so step 1 is its end.
    ASSERT_TRUE(StepUntil([&] { return replay.Controller.Step() == 1; }));
    // The arrows step the replay while it shows, and move the focus ring again once it is left.
    // The one shot has played: Play starts over, a second press pauses, and the arrows step.
    EXPECT_FALSE(replay.Controller.Playing());
    Tap(replay.PlayButton);
    EXPECT_TRUE(replay.Controller.Playing());
    EXPECT_EQ(replay.Controller.Step(), 0u);
    // Pressed again before the shot is played, so the replay stands paused at step 0 and any step
    // after this comes from the arrow keys.
    Tap(replay.PlayButton);
    EXPECT_FALSE(replay.Controller.Playing());
    engine.PressKey(Key::Right);
    EXPECT_EQ(replay.Controller.Step(), 1u);
    engine.PressKey(Key::Left);
    EXPECT_EQ(replay.Controller.Step(), 0u);
    // While this is off, Left and Right belong to the replay. Leaving the screen has to turn it on
    // again, or the arrows would no longer move the focus on the other screens.
    EXPECT_FALSE(client->Keyboard.arrowsMoveFocus);
    engine.PressKey(Key::Escape);
    EXPECT_TRUE(Shown(history.Section));
    EXPECT_TRUE(client->Keyboard.arrowsMoveFocus);
    // The history was opened from the lobby, so the second Escape ends there: the screens are left
    // in the reverse of the order they were entered.
    engine.PressKey(Key::Escape);
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
}

// The friends screen by keyboard too; Escape closes its confirmation before it leaves the screen.
TEST_F(SocialScreens, FriendsAreReachedByKeyboardAndEscapeClosesTheConfirmationFirst) {
    SignIn();
    auto& friends = *client->Friends;
    ASSERT_TRUE(FocusByTab(*client->FriendsButton));
    engine.PressKey(Key::Enter);
    ASSERT_TRUE(Shown(friends.Section));
    EXPECT_EQ(client->Header.TextField->Text(), "Friends");
    // The friend's row, and with it the Remove button looked for next, is there only after the
    // reply has arrived.
    ASSERT_TRUE(StepUntil([&] { return Shown(*friends.Controller.rows[0].object); }));
    ASSERT_TRUE(FocusByTab(*friends.RemoveButtons[0]));
    engine.PressKey(Key::Enter);
    ASSERT_TRUE(Shown(friends.ConfirmBox));
    // The first Escape goes to the box alone. Were it to reach the navigation as well, the friends
    // screen would be gone along with it.
    engine.PressKey(Key::Escape);
    EXPECT_FALSE(Shown(friends.ConfirmBox));
    EXPECT_TRUE(Shown(friends.Section));
    engine.PressKey(Key::Escape);
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
}

// The history is reached from the friends screen too, by keyboard, and Escape leads back there.
TEST_F(SocialScreens, HistoryIsReachedFromTheFriendsScreenAndLeftBackToIt) {
    SignIn();
    auto& friends = *client->Friends;
    // By touch this time, as the way here by keyboard has its own test above; the keyboard matters
    // from this screen on.
    Tap(*client->FriendsButton);
    ASSERT_TRUE(StepUntil([&] { return Shown(*friends.Controller.rows[0].object); }));
    ASSERT_TRUE(FocusByTab(friends.HistoryButton));
    engine.PressKey(Key::Enter);
    auto& history = *client->History;
    ASSERT_TRUE(Shown(history.Section));
    // The history takes the place of the friends screen instead of lying over it, so only one of
    // them takes keys and touches.
    EXPECT_FALSE(Shown(friends.Section));
    EXPECT_EQ(client->Header.TextField->Text(), "History");
    ASSERT_TRUE(StepUntil([&] { return Shown(*history.Controller.rows[0].object); }));
    // The same key on the same screen led to the lobby in the first test. Where it leads depends
    // on where the history was opened from, not on the screen itself.
    engine.PressKey(Key::Escape);
    EXPECT_TRUE(Shown(friends.Section));
    // The title has to go back along with the section, since the header is shared by the screens.
    EXPECT_EQ(client->Header.TextField->Text(), "Friends");
    engine.PressKey(Key::Escape);
    EXPECT_TRUE(Shown(client->Lobby->lobbySection));
}

} // namespace
} // namespace bf
