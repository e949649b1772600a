#pragma once

#include "platform/Math.h"
#include "platform/Scene.h"

namespace bf {

class Chat;
class GameObject;
class GenericButton;
class LayoutElement;
class ScrollView;
class TextDisplay;
class TextInputBehaviour;

// Builds the match screen's chat panel with placeholder art: a panel in world units (a portrait
// screen 15.36 units wide) holding a scrolled column of bubbles laid out in layout units (100 to a
// world unit, as the art is drawn), the bubble templates, the text field and the send and close
// buttons, all wired to a Chat on the panel's object. The scene sets the chat's session manager.
class ChatPanelBuilder {
public:
    // Layout units per world unit inside the bubble column.
    static constexpr float LayoutScale = 0.01f;
    // The panel's size in world units: across the screen, and as tall as the room above the shooting
    // grid allows.
    static constexpr Vector2 PanelSize{15.0f, 7.0f};
    // The bubble column's visible width and height in layout units; its height is the least the
    // chat gives the holder.
    static constexpr float ColumnWidth = 1200.0f;
    static constexpr float ColumnHeight = 486.1f;
    // A bubble's width, its text's wrap width and font size, in layout units.
    static constexpr float BubbleWidth = 640.0f;
    static constexpr float BubbleTextWidth = 580.0f;
    static constexpr float BubbleFontSize = 48.0f;
    // The longest text the field shows (the value itself is not limited).
    static constexpr int FieldMaxChars = 28;

    // Draw orders, bottom to top; above the match screen's boards.
    static constexpr int BackgroundOrder = 60;
    static constexpr int BubbleOrder = 62;
    static constexpr int ControlOrder = 64;

    // References to what was built; the scene owns all of it.
    struct Objects {
        GameObject& panel;
        Chat& chat;
        ScrollView& scrollRect;
        LayoutElement& bubblesHolder;
        TextInputBehaviour& input;
        TextDisplay& inputText;
        GenericButton& inputButton;
        GenericButton& sendButton;
        GenericButton& closeButton;
    };

    // The user's bubble (on the right) and the opponent's (on the left), each a "ChatBubble" root
    // standing on its lower edge with its background and text.
    static Prefab MyBubbleTemplate();
    static Prefab OpponentBubbleTemplate();

    // Builds the panel under the parent at its origin, hidden.
    static Objects Build(GameObject& parent);
};

} // namespace bf
