/*
 * Checks a chat panel without a window: how bubbles stack, how the holder and scroll view follow
 * them, and what sending, closing, receiving and resetting leave behind. The fixture builds the
 * panel in a headless scene and wires it to two bubble templates. The tests call the chat's
 * handlers directly, then read its list of bubbles, its running height and the scene objects.
 * Expected heights come from the fixture's font size and wrap width, so changing either changes
 * the numbers in the tests.
 */
#include "match/Chat.h"
#include "match/ChatBubble.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"
#include "ui/TextInputBehaviour.h"

#include <gtest/gtest.h>

#include <string>

namespace bf {
namespace {

// Font size of the fixture's bubbles: one line of text is 30 layout units high.
constexpr float FontSize = 30;
// Wrap width of the fixture's bubbles: 20 characters of the headless metrics.
constexpr float WrapWidth = 300;

// A bubble template as the scene makes them: a root with its background and its wrapped text.
Prefab BubbleType(std::string name, float x) {
    // The returned function holds its own copies of the name and x, because it is called long
    // after BubbleType has returned.
    return [name = std::move(name), x](GameObject& parent) -> GameObject& {
        auto& root = parent.CreateChild(name);
        root.SetLocalPosition({x, 0, 0});
        auto& bubble = root.AddComponent<ChatBubble>();
        // The height of 10 is only a start, replaced when a bubble is laid out; the width of 320
        // stays.
        bubble.BubbleImage =
            &root.CreateChild("Background").AddComponent<ImageDisplay>(Vector2{320, 10}, Colour{});
        bubble.TextMesh = &root.CreateChild("Text").AddComponent<TextDisplay>("", FontSize, WrapWidth);
        return root;
    };
}

// A chat panel with its holder, scroll view and field, and no session manager (nothing to send to).
class ChatTest : public testing::Test {
protected:
    // The members are initialised before this body runs, so the components exist and only need
    // wiring. The step comes last, so that the first frame finds the pointers set. Viewport and
    // holder start equally high, 486.1, the height the column must outgrow before the holder does.
    ChatTest() {
        TextInputBehaviour::ResetForTests();
        scroll.content = &holderObject;
        scroll.viewportHeight = 486.1f;
        holder.SetHeight(486.1f);
        field.textMesh = &fieldText;
        chat.MyBubbleType = BubbleType("Mine", 150);
        chat.OpponentBubbleType = BubbleType("Theirs", -150);
        chat.BubblesHolder = &holder;
        chat.scrollRect = &scroll;
        chat.SendChatTextInput = &field;
        engine.Step();
    }

    float Y(const ChatBubble* bubble) const { return bubble->Object().LocalPosition().y; }

    // Sets the field's text directly, without focus or key events.
    void Type(const std::string& text) { field.Title = text; }

    // Order matters: members are initialised from top to bottom, and each reference below is made
    // from one declared above it, starting with this engine.
    HeadlessEngine engine;
    GameObject& panel = engine.scene.CreateObject("ChatPanel");
    Chat& chat = panel.AddComponent<Chat>();
    GameObject& holderObject = panel.CreateChild("BubblesHolder");
    LayoutElement& holder = holderObject.AddComponent<LayoutElement>();
    ScrollView& scroll = panel.AddComponent<ScrollView>();
    GameObject& fieldObject = panel.CreateChild("Field");
    TextDisplay& fieldText = fieldObject.CreateChild("Text").AddComponent<TextDisplay>("");
    TextInputBehaviour& field = fieldObject.AddComponent<TextInputBehaviour>();
};

TEST_F(ChatTest, BubblesStackUpwardFromTheBottomAndTheHolderNeverShrinksBelowTheColumn) {
    chat.AddBubble("one line", false);
    ASSERT_EQ(chat.bubblesList.size(), 1u);
    const auto* first = chat.bubblesList[0];
    // One line of 30 plus margins of 47.1.
    EXPECT_FLOAT_EQ(first->BubbleImage->Size().y, 77.1f);
    EXPECT_FLOAT_EQ(first->BubbleImage->Size().x, 320) << "width unchanged";
    EXPECT_FLOAT_EQ(Y(first), 20);
    EXPECT_FLOAT_EQ(first->Object().LocalPosition().x, 150) << "horizontal position of the template";
    // The total starts at 20, the bottom margin, and each bubble adds its height and a gap of 5:
    // 20 + 77.1 + 5 = 102.1.
    EXPECT_FLOAT_EQ(chat.totalContentHeight, 102.1f);
    EXPECT_FLOAT_EQ(holder.Height(), 486.1f);

    chat.AddBubble("another line", true);
    const auto* second = chat.bubblesList[1];
    // A new bubble takes the place at 20 and lifts the older ones by its height and gap, here
    // 82.1.
    EXPECT_FLOAT_EQ(Y(first), 102.1f);
    EXPECT_FLOAT_EQ(Y(second), 20);
    EXPECT_FLOAT_EQ(second->Object().LocalPosition().x, -150);
    EXPECT_FLOAT_EQ(chat.totalContentHeight, 184.2f);

    // 45 characters wrap into three lines of the bubble's width: 90 + 47.1 high.
    chat.AddBubble("a text that wraps into three lines of bubble", false);
    const auto* third = chat.bubblesList[2];
    EXPECT_FLOAT_EQ(third->GetTextHeight(), 90);
    EXPECT_FLOAT_EQ(third->BubbleImage->Size().y, 137.1f);
    // The lift follows the new bubble's height, not that of the one moved: 137.1 + 5 = 142.1.
    EXPECT_FLOAT_EQ(Y(second), 20 + 142.1f);
    EXPECT_FLOAT_EQ(Y(first), 102.1f + 142.1f);
    EXPECT_FLOAT_EQ(chat.totalContentHeight, 326.3f);

    // The newest bubble is always shown: the view goes back to the bottom, and the holder grows
    // once the bubbles outgrow the column.
    scroll.SetVerticalNormalizedPosition(1);
    // Two more lines are needed: after one the total is 408.4, which still fits in 486.1; after
    // two it is 490.5.
    for (int i = 0; i < 2; ++i) {
        chat.AddBubble("line", true);
    }
    EXPECT_FLOAT_EQ(chat.totalContentHeight, 326.3f + 2 * 82.1f);
    EXPECT_FLOAT_EQ(holder.Height(), 326.3f + 2 * 82.1f);
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), 0);
    EXPECT_EQ(chat.bubblesList.back()->Object().Name(), "Theirs");
}

TEST_F(ChatTest, AnEmptyBubbleIsAsHighAsItsMargins) {
    chat.AddBubble("", false);
    EXPECT_FLOAT_EQ(chat.bubblesList[0]->GetTextHeight(), 0);
    EXPECT_FLOAT_EQ(chat.bubblesList[0]->BubbleImage->Size().y, 47.1f);
}

TEST_F(ChatTest, SendingAddsTheTypedTextAsItStandsAndClearsTheField) {
    chat.onSendMessageClicked();
    EXPECT_TRUE(chat.bubblesList.empty()) << "an empty field sends nothing";

    // Only a text of no characters counts as empty.
    Type("   ");
    chat.onSendMessageClicked();
    ASSERT_EQ(chat.bubblesList.size(), 1u) << "a text of spaces is not trimmed away";
    EXPECT_EQ(chat.bubblesList[0]->TextMesh->Text(), "   ");
    EXPECT_EQ(chat.bubblesList[0]->Object().Name(), "Mine");
    EXPECT_EQ(field.Title, "");
    EXPECT_EQ(fieldText.Text(), "");
}

TEST_F(ChatTest, ALineFromTheOpponentOpensTheClosedPanelAndCloseKeepsBubblesAndTypedText) {
    Type("half typed");
    chat.onCloseChat();
    EXPECT_FALSE(panel.ActiveSelf());

    chat.onNewMessage("ahoy");
    EXPECT_TRUE(panel.ActiveInHierarchy());
    ASSERT_EQ(chat.bubblesList.size(), 1u);
    EXPECT_EQ(chat.bubblesList[0]->Object().Name(), "Theirs");
    EXPECT_EQ(chat.bubblesList[0]->TextMesh->Text(), "ahoy");
    // The bubble is placed correctly although the panel was closed when the line came.
    EXPECT_FLOAT_EQ(Y(chat.bubblesList[0]), 20);

    chat.onCloseChat();
    engine.Step();
    EXPECT_FALSE(panel.ActiveInHierarchy());
    EXPECT_EQ(chat.bubblesList.size(), 1u);
    EXPECT_EQ(field.Title, "half typed");
}

TEST_F(ChatTest, ControlCharactersAndBidiOverridesFromTheOpponentAreDrawnAsVisibleEscapes) {
    using namespace std::string_literals;
    // The case with a NUL is built from a std::string, since a plain literal converted to one
    // would end at the NUL.
    struct Case {
        const char* what;
        std::string received;
        std::string drawn;
    };
    const Case cases[] = {
        {"plain text, UTF-8 and tab stay", "caf\xC3\xA9\tok \xF0\x9F\x9A\xA2 a\\n",
         "caf\xC3\xA9\tok \xF0\x9F\x9A\xA2 a\\n"},
        {"NUL, line breaks and a terminal escape", "a"s + '\0' + "b\r\nc\x1B[2J\x7F",
         "a\\x00b\\r\\nc\\x1B[2J\\x7F"},
        {"a C1 control", "x\xC2\x9By", "x\\xC2\\x9By"},
        {"bidi override and isolate", "abc\xE2\x80\xAEgpj.exe\xE2\x81\xA6", "abc\\u202Egpj.exe\\u2066"},
        {"broken UTF-8", "\xFF\xC0\xAF", "\\xFF\\xC0\\xAF"},
    };
    // The cases share one chat and their bubbles pile up, so each check reads the newest.
    for (const auto& c : cases) {
        chat.onNewMessage(c.received);
        EXPECT_EQ(chat.bubblesList.back()->TextMesh->Text(), c.drawn) << c.what;
    }
}

TEST_F(ChatTest, ResetEmptiesThePanelAndTheNextBubbleStartsAgainAtTheBottom) {
    // Eight lines make 20 + 8 * 82.1 = 676.8, well past the holder's first height.
    for (int i = 0; i < 8; ++i) {
        chat.AddBubble("line", i % 2 == 0);
    }
    const float grown = holder.Height();
    ASSERT_GT(grown, 486.1f);
    Type("unsent");

    chat.Reset();
    EXPECT_TRUE(chat.bubblesList.empty());
    EXPECT_FLOAT_EQ(chat.totalContentHeight, 20);
    EXPECT_EQ(field.Title, "");
    EXPECT_FLOAT_EQ(holder.Height(), grown) << "left as it is until the next bubble";
    // The list is empty at once, but the scene's objects are checked only after a step.
    engine.Step();
    EXPECT_TRUE(holderObject.Children().empty()) << "the bubbles are gone from the scene";

    chat.AddBubble("again", false);
    EXPECT_FLOAT_EQ(Y(chat.bubblesList[0]), 20);
    EXPECT_FLOAT_EQ(chat.totalContentHeight, 102.1f);
    // The holder's height is worked out afresh with a new bubble, so it can come down again: 102.1
    // fits, and it returns to 486.1.
    EXPECT_FLOAT_EQ(holder.Height(), 486.1f);
}

} // namespace
} // namespace bf
