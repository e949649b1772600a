/*
 * Flips the chat panel between shown and hidden, going by its own active flag.
 */
#include "match/ChatButton.h"

#include "platform/GameObject.h"

namespace bf {

ChatButton::ChatButton() {
    OnMessage("onChatClicked", [this] { onChatClicked(); });
}

void ChatButton::onChatClicked() {
    SetShown(ChatObject, !ChatObject->ActiveSelf());
}

} // namespace bf
