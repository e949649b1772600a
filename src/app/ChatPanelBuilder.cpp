/*
 * Builds the chat panel in two parts that meet in the Chat component: the fixed objects, made at
 * once, and two bubble prefabs, which are functions that make a new bubble under a given parent
 * each time they are called. The bubble column is measured in layout units below a scaled
 * viewport, while the rest of the panel is in world units. Presses on the send and close buttons
 * go to the panel's object, where Chat sits.
 */
#include "app/ChatPanelBuilder.h"

#include "app/SceneKit.h"
#include "match/Chat.h"
#include "match/ChatBubble.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Translation.h"
#include "ui/Art.h"
#include "ui/GenericButton.h"
#include "ui/Palette.h"
#include "ui/TextInputBehaviour.h"
#include "ui/TypeScale.h"

#include <string>

namespace bf {
namespace {

// How far a bubble's centre stands from the column's middle, in layout units.
constexpr float BubbleOffsetX = (ChatPanelBuilder::ColumnWidth - ChatPanelBuilder::BubbleWidth) / 2 - 10;

// The returned function holds its own copies of the name, offset and colour, so it stays usable
// after this call has returned.
Prefab BubbleTemplate(std::string name, float x, Colour colour) {
    return [name = std::move(name), x, colour](GameObject& parent) -> GameObject& {
        auto& root = parent.CreateChild(name);
        root.SetLocalPosition({x, 0, 0});
        root.SetDrawOrder(ChatPanelBuilder::BubbleOrder);
        auto& background = root.CreateChild("Background");
        background.SetDrawOrder(ChatPanelBuilder::BubbleOrder);
        // The background starts only as high as the margin, because the text is still empty; the
        // width is fixed.
        auto& image = background.AddComponent<ImageDisplay>(
            Vector2{ChatPanelBuilder::BubbleWidth, ChatBubble::BackgroundMargin}, colour);
        auto& text = root.CreateChild("Text");
        text.SetDrawOrder(ChatPanelBuilder::BubbleOrder + 1);
        auto& display = text.AddComponent<TextDisplay>("", ChatPanelBuilder::BubbleFontSize,
                                                       ChatPanelBuilder::BubbleTextWidth);
        display.colour = Palette::Text;
        display.align = TextDisplay::Align::Left;
        // The bubble component goes on the root and is handed the image and the text it works
        // with, which are on separate children so that the text can be drawn one order above the
        // image.
        auto& bubble = root.AddComponent<ChatBubble>();
        bubble.BubbleImage = &image;
        bubble.TextMesh = &display;
        return root;
    };
}

} // namespace

// The offset is (1200 - 640) / 2 - 10 = 270, so this bubble spans -50 to 590 and stops 10 units
// short of the column's edge at 600. The opponent's bubble mirrors it.
Prefab ChatPanelBuilder::MyBubbleTemplate() {
    return BubbleTemplate("MyBubble", BubbleOffsetX, Palette::MyBubble);
}

Prefab ChatPanelBuilder::OpponentBubbleTemplate() {
    return BubbleTemplate("OpponentBubble", -BubbleOffsetX, Palette::OpponentBubble);
}

ChatPanelBuilder::Objects ChatPanelBuilder::Build(GameObject& parent) {
    auto& panel = parent.CreateChild("ChatPanel");
    // A hit shape over the whole panel keeps touches from reaching the board below it.
    SceneKit::HitPanel(panel, "Background", {0, 0, 1}, PanelSize, Palette::Panel, BackgroundOrder);
    auto& chat = panel.AddComponent<Chat>();

    // The column: its lower edge 1.6 units above the panel's, in layout units below.
    const float top = PanelSize.y / 2;
    // With a panel 7 units high, top is 3.5 and this is -1.9. The input row below is centred at
    // -2.7 and 1.1 high, so it ends at -2.15, clear of the column.
    const float columnBottom = -top + 1.6f;
    auto& viewport = panel.CreateChild("Viewport");
    viewport.SetLocalPosition({0, columnBottom, 0});
    // Everything below the viewport is in layout units from here on: a column width of 1200
    // becomes 12 world units.
    viewport.SetLocalScale({LayoutScale, LayoutScale, 1});
    auto& scroll = viewport.AddComponent<ScrollView>();
    scroll.viewportHeight = ColumnHeight;
    scroll.viewportWidth = ColumnWidth;
    auto& holderObject = viewport.CreateChild("BubblesHolder");
    auto& holder = holderObject.AddComponent<LayoutElement>();
    // Starts as high as the viewport, so an empty column has nothing to scroll.
    holder.SetHeight(ColumnHeight);
    scroll.content = &holderObject;

    // The field and the send button along the panel's lower edge, the close button at its top right.
    const float rowY = -top + 0.8f;
    auto& field = SceneKit::HitPanel(panel, "MessageField", {-1.4f, rowY, 0}, {9.6f, 1.1f}, Palette::Field,
                                     ControlOrder);
    auto& inputText = SceneKit::Label(field, "Text", {0, 0, 0}, "", TypeScale::Small, ControlOrder + 1);
    inputText.colour = Palette::TextOnAccent;
    auto& hint = SceneKit::Label(field, "Placeholder", {0, 0, 0}, Tr("Say something..."), TypeScale::Small,
                                 ControlOrder + 1);
    hint.colour = Palette::HintOnField;
    auto& input = field.AddComponent<TextInputBehaviour>();
    input.textMesh = &inputText;
    input.Placeholder = &hint.Object();
    input.Description = Tr("Message");
    input.MaxChars = FieldMaxChars;
    // Pressing the field sends "activate" to the field itself, where the text input component
    // sits.
    auto& inputButton = SceneKit::Pressable(field, field, "activate");

    auto& send = SceneKit::IconButton(panel, "SendButton", {PanelSize.x / 2 - 1.5f, rowY, 0}, {2.4f, 1.1f},
                                      Art::SendIcon, panel, "onSendMessageClicked", ControlOrder);
    auto& close = SceneKit::IconButton(panel, "CloseButton", {PanelSize.x / 2 - 0.6f, top - 0.6f, 0},
                                       {1.0f, 1.0f}, Art::CloseIcon, panel, "onCloseChat", ControlOrder);

    chat.MyBubbleType = MyBubbleTemplate();
    chat.OpponentBubbleType = OpponentBubbleTemplate();
    chat.BubblesHolder = &holder;
    chat.scrollRect = &scroll;
    chat.SendChatTextInput = &input;
    panel.SetActive(false);
    // The values fill Objects by position, so their order must follow its declaration.
    return {panel, chat, scroll, holder, input, inputText, inputButton, send, close};
}

} // namespace bf
