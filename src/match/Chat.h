#pragma once

#include "net/ChatEvents.h"
#include "platform/Component.h"
#include "platform/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace bf {

class ChatBubble;
class GameObject;
class LayoutElement;
class MultiplayerGameManager;
class ScrollView;
class TextInputBehaviour;

// The match screen's chat panel: a scrolling column of speech bubbles, the newest at the bottom, and
// a text field with a send button. The component sits on the panel's own object, which it shows
// for an incoming line and hides on close. Registers the button messages "onSendMessageClicked"
// and "onCloseChat".
class Chat : public Component, public ChatEvents {
public:
    // The newest bubble's distance above the holder's bottom, and the height of an empty column.
    static constexpr float BottomOffset = 20.0f;
    // The gap between two bubbles.
    static constexpr float BubbleGap = 5.0f;
    // The holder is never lower than the visible column.
    static constexpr float MinContentHeight = 486.1f;

    Chat();

    // The templates of the user's and the opponent's bubbles, each with a ChatBubble on its root;
    // set up by the scene.
    Prefab MyBubbleType;
    Prefab OpponentBubbleType;
    // The scrolled content that holds the bubbles; set up by the scene.
    LayoutElement* BubblesHolder = nullptr;
    // The view that scrolls BubblesHolder; set up by the scene.
    ScrollView* scrollRect = nullptr;
    // The height that the bubbles and their gaps take, in layout units.
    float totalContentHeight = BottomOffset;
    // Sends the user's lines; set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;
    // The field in which the user types; its Title holds the typed text.
    TextInputBehaviour* SendChatTextInput = nullptr;
    // The bubbles shown, oldest first.
    std::vector<ChatBubble*> bubblesList;
    // The mark on the chat button that says a line came in while the panel stayed closed; set up by
    // the scene.
    GameObject* UnreadMark = nullptr;
    // Whether an incoming line may open the panel now; when it may not (the user is aiming at the
    // grid), the unread mark is shown instead. Opens always when unset.
    std::function<bool()> MayOpen;

    // The send button: sends the typed text as it stands, shows it as the user's bubble, clears the field.
    void onSendMessageClicked();
    // A line from the opponent: opens the panel and shows the opponent's bubble.
    void onNewMessage(const std::string& newMessage) override;
    // The close button: hides the panel; bubbles and the typed text stay.
    void onCloseChat();
    // Empties the panel at the end of a match.
    void Reset();

    // Adds one bubble at the bottom and moves the others up.
    void AddBubble(const std::string& text, bool isOpponent);
    // Sets the holder's height to the content's, but never below the visible column.
    void setContentHeight(float totalHeight);
    // Moves a bubble up by an offset.
    void pushBubblePosition(ChatBubble& bubble, float pushOffect);
    // Puts a bubble at a height above the holder's bottom, keeping its horizontal position.
    void setBubblePosition(ChatBubble& bubble, float newYPosition);

private:
    void ClearField();
};

} // namespace bf
