/*
 * Checks the chat panel from the player's touch to the line on the wire and back. The fixture
 * joins the built chat to a session manager connected to a loopback server, so Send ends in a CHAT
 * line that the test reads, and a CHAT line from the server ends in a bubble. The user's bubbles
 * stand on the right and the opponent's on the left. Tests that type or touch must open the panel
 * first, since it is built closed.
 */
#include "app/ChatPanelBuilder.h"
#include "account/Services.h"
#include "match/Chat.h"
#include "match/ChatBubble.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"
#include "support/ClientStatics.h"
#include "support/LobbyTestSession.h"
#include "ui/GenericButton.h"
#include "ui/NavigationMain.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace bf {
namespace {

using namespace std::chrono_literals;

// The chat panel on a headless phone's match screen, its chat connected to a loopback game server.
class ChatPanelBuilderTest : public testing::Test {
protected:
    ChatPanelBuilderTest() {
        test::ResetClientStatics();
        engine.scene.GetInput().SetMobile(true);
        auto& camera = engine.scene.MainCamera();
        // The orthographic size is half the view's height, so this makes the view 15.36 units wide
        // on any display: with an aspect of 0.5 the size is 15.36, the height 30.72 and the width
        // 15.36.
        camera.orthographicSize = 15.36f / 2 / camera.Aspect();
        // Chat and manager point at each other, one to send and one to deliver; both links are set
        // before Connect so that no line can arrive without a chat to take it.
        built.chat.multiplayerGameManager = &session.manager;
        session.manager.chat = &built.chat;
        engine.Step();
        session.manager.Connect();
        peer = session.Accept();
        // A constructor cannot use ASSERT, so a missing peer counts as an empty line here, and
        // each test asserts on peer before it goes on.
        EXPECT_EQ(peer ? peer->ReadLine().value_or("") : "", LobbyTestSession::AuthLine());
    }

    void Tap(const GameObject& object) { engine.Tap(object); }

    // Types into the field as a player would: touch it, type on the keyboard, maybe finish.
    void Type(const std::string& text, bool finish) {
        Tap(built.inputButton.Object());
        auto* keyboard = engine.platform.keyboard.Last();
        ASSERT_NE(keyboard, nullptr);
        keyboard->SetText(text);
        if (finish) {
            // Without this the keyboard stays open and keeps its text, the state the second test
            // needs.
            keyboard->Finish();
        }
        engine.Step();
    }

    HeadlessEngine engine;
    // Built from the engine and declared after it, so it is also destroyed before it.
    LobbyTestSession session{engine};
    GameObject& matchScreen = engine.scene.CreateObject("GamePlay");
    ChatPanelBuilder::Objects built = ChatPanelBuilder::Build(matchScreen);
    std::shared_ptr<TlsTestServer::Connection> peer;
};

TEST_F(ChatPanelBuilderTest, TypedTextTravelsEncodedAndShowsAsTheUsersBubbleInsideThePanel) {
    ASSERT_NE(peer, nullptr);
    EXPECT_FALSE(built.panel.ActiveSelf()) << "built closed";
    built.panel.SetActive(true);
    engine.Step();

    Tap(built.sendButton.Object());
    EXPECT_FALSE(peer->ReadLine(100ms)) << "an empty field sends nothing";
    EXPECT_TRUE(built.chat.bubblesList.empty());

    Type("Hej då, Åsa!", true);
    Tap(built.sendButton.Object());
    // The text is encoded as UTF-8 bytes: å becomes %C3%A5, the comma %2C and the space a plus,
    // while the exclamation mark stays. The bubble keeps the text as typed.
    EXPECT_EQ(peer->ReadLine().value_or("<nothing>"), "CHAT Hej+d%C3%A5%2C+%C3%85sa!");
    ASSERT_EQ(built.chat.bubblesList.size(), 1u);
    const auto& bubble = *built.chat.bubblesList[0];
    EXPECT_EQ(bubble.TextMesh->Text(), "Hej då, Åsa!");
    // One line of the bubble's font and the background's margin.
    const float oneLine = ChatPanelBuilder::BubbleFontSize + 47.1f;
    EXPECT_FLOAT_EQ(bubble.BubbleImage->Size().y, oneLine);
    EXPECT_EQ(built.input.Title, "");
    EXPECT_EQ(built.inputText.Text(), "");

    // The bubble stands on the right, inside the panel, just above the column's bottom.
    const auto centre = bubble.BubbleImage->Object().Position();
    // Sizes are in layout units and positions in scene units, so sizes are multiplied by
    // LayoutScale before the two are compared; halving gives the distance from centre to edge.
    const auto half = bubble.BubbleImage->Size().x * ChatPanelBuilder::LayoutScale / 2;
    const auto panelAt = built.panel.Position();
    EXPECT_GT(centre.x, panelAt.x);
    EXPECT_LT(centre.x + half, panelAt.x + ChatPanelBuilder::PanelSize.x / 2);
    const float bottom = centre.y - oneLine * ChatPanelBuilder::LayoutScale / 2;
    EXPECT_NEAR(bottom, built.scrollRect.Object().Position().y + 0.2f, 1e-4);
    EXPECT_GT(bottom, built.sendButton.Object().Position().y + 0.55f) << "above the field and the button";
}

TEST_F(ChatPanelBuilderTest, SendingWhileTheKeyboardIsStillOpenClearsTheFieldForGood) {
    ASSERT_NE(peer, nullptr);
    built.panel.SetActive(true);
    engine.Step();
    Type("ahoy", false);
    EXPECT_EQ(built.input.Title, "ahoy");
    Tap(built.sendButton.Object());
    EXPECT_EQ(peer->ReadLine().value_or("<nothing>"), "CHAT ahoy");
    // The keyboard still holds the sent text, and a field that copied it again would fill up
    // within these frames; the second press would then send it twice.
    engine.StepFrames(3);
    EXPECT_EQ(built.input.Title, "") << "the open keyboard does not bring the sent text back";
    Tap(built.sendButton.Object());
    EXPECT_FALSE(peer->ReadLine(100ms)) << "a second press sends nothing";
    EXPECT_EQ(built.chat.bubblesList.size(), 1u);
}

TEST_F(ChatPanelBuilderTest, AnOpponentsLineOpensTheClosedPanelOnTheLeftAndCloseHidesIt) {
    ASSERT_NE(peer, nullptr);
    built.panel.SetActive(true);
    engine.Step();
    // Closes the panel by its own button, so that the opening below can only come from the
    // opponent's line.
    Tap(built.closeButton.Object());
    EXPECT_FALSE(built.panel.ActiveInHierarchy());

    peer->SendLine("MATCH_FOUND Bob 0 1000"); // chat comes only within a match
    // The name ends at the colon and the rest is decoded. The exclamation mark comes escaped here,
    // though the client sends its own unescaped, and both forms must read the same.
    peer->SendLine("CHAT Bob:Hi+there%2C+%C3%85sa%21");
    ASSERT_TRUE(session.StepUntil([&] { return built.panel.ActiveInHierarchy(); }));
    ASSERT_EQ(built.chat.bubblesList.size(), 1u);
    const auto& bubble = *built.chat.bubblesList[0];
    EXPECT_EQ(bubble.TextMesh->Text(), "Hi there, Åsa!");
    EXPECT_EQ(bubble.Object().Name(), "OpponentBubble");
    EXPECT_LT(bubble.BubbleImage->Object().Position().x, built.panel.Position().x);
    EXPECT_FLOAT_EQ(built.scrollRect.VerticalNormalizedPosition(), 0);
}

} // namespace
} // namespace bf
