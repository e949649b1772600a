/*
 * Toggles the chat panel at each press, and clears the unread mark only when the press opens it.
 */
#include "match/ChatButton.h"

#include "platform/GameObject.h"

namespace bf {

ChatButton::ChatButton() {
    OnMessage("onChatClicked", [this] { onChatClicked(); });
}

void ChatButton::onChatClicked() {
    const bool open = !ChatObject->ActiveSelf();
    SetShown(ChatObject, open);
    if (open) {
        SetShown(UnreadMark, false);
    }
}

} // namespace bf
