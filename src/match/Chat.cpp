/*
 * Keeps the chat column as a list of bubbles placed by their height above the holder's bottom.
 * Lines typed by the user and lines from the opponent both end in AddBubble, which puts the new
 * bubble at the bottom and lifts the older ones. The list, the positions and totalContentHeight
 * must change together, so bubbles are added through AddBubble and removed through Reset.
 */
#include "match/Chat.h"

#include "match/ChatBubble.h"
#include "match/ChatText.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "ui/TextInputBehaviour.h"

#include <algorithm>
#include <stdexcept>

namespace bf {

Chat::Chat() {
    OnMessage("onSendMessageClicked", [this] { onSendMessageClicked(); });
    OnMessage("onCloseChat", [this] { onCloseChat(); });
}

void Chat::onSendMessageClicked() {
    if (SendChatTextInput == nullptr || SendChatTextInput->Title.empty()) {
        return;
    }
    // Copied: clearing the field below must not empty the text on its way.
    const std::string text = SendChatTextInput->Title;
    if (multiplayerGameManager != nullptr) {
        multiplayerGameManager->SendChatMessage(text);
    }
    AddBubble(text, false);
    ClearField();
}

void Chat::onNewMessage(const std::string& newMessage) {
    // An open panel takes the line without asking MayOpen. If the panel stays closed, the bubble
    // is still added below and is there when the user opens it.
    if (Object().ActiveSelf() || !MayOpen || MayOpen()) {
        Object().SetActive(true);
    } else {
        SetShown(UnreadMark, true);
    }
    // The opponent's text may carry control characters; drawn as they stand they would break or
    // reorder the bubble.
    AddBubble(ChatText::Visible(newMessage), true);
}

void Chat::onCloseChat() {
    Object().SetActive(false);
}

void Chat::Reset() {
    SetShown(UnreadMark, false);
    for (auto* bubble : bubblesList) {
        GetScene().Destroy(bubble->Object());
    }
    // The list holds plain pointers, so it must not outlive the destroyed bubbles.
    bubblesList.clear();
    totalContentHeight = BottomOffset;
    ClearField();
}

void Chat::AddBubble(const std::string& text, bool isOpponent) {
    if (BubblesHolder == nullptr) {
        throw std::logic_error("chat without a bubbles holder");
    }
    const Prefab& type = isOpponent ? OpponentBubbleType : MyBubbleType;
    if (!type) {
        throw std::logic_error("chat without a bubble template");
    }
    auto& made = GetScene().Instantiate(type, BubblesHolder->Object());
    auto* bubble = made.GetComponent<ChatBubble>();
    if (bubble == nullptr) {
        // Removes the copy just made, which would otherwise stay in the holder without being
        // listed.
        GetScene().Destroy(made);
        throw std::logic_error("chat bubble template without a ChatBubble");
    }
    const float height = bubble->setText(text);
    setBubblePosition(*bubble, BottomOffset);
    // With a bubble 67.1 high the push is 72.1: the previous bubble moves from 20 to 92.1, and an
    // empty column's total grows from 20 to 92.1.
    const float pushOffect = height + BubbleGap;
    for (auto* older : bubblesList) {
        pushBubblePosition(*older, pushOffect);
    }
    totalContentHeight += pushOffect;
    setContentHeight(totalContentHeight);
    if (scrollRect != nullptr) {
        scrollRect->SetVerticalNormalizedPosition(0);
    }
    // Added last, so that the loop above lifts only the older bubbles and leaves this one at
    // BottomOffset.
    bubblesList.push_back(bubble);
}

void Chat::setContentHeight(float totalHeight) {
    BubblesHolder->SetHeight(std::max(totalHeight, MinContentHeight));
}

void Chat::pushBubblePosition(ChatBubble& bubble, float pushOffect) {
    const auto at = bubble.Object().LocalPosition();
    setBubblePosition(bubble, at.y + pushOffect);
}

void Chat::setBubblePosition(ChatBubble& bubble, float newYPosition) {
    const auto at = bubble.Object().LocalPosition();
    bubble.Object().SetLocalPosition({at.x, newYPosition, at.z});
}

void Chat::ClearField() {
    if (SendChatTextInput == nullptr) {
        return;
    }
    // A keyboard still open on the field would copy the sent text back into it on the next frame.
    if (TextInputBehaviour::lastSelected == SendChatTextInput) {
        TextInputBehaviour::keyboard.reset();
        TextInputBehaviour::unselect();
    }
    SendChatTextInput->Title.clear();
    SendChatTextInput->applyText("");
}

} // namespace bf
