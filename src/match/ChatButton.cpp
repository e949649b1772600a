#include "match/ChatButton.h"

#include "platform/GameObject.h"

namespace bf {

ChatButton::ChatButton() {
    OnMessage("onChatClicked", [this] { onChatClicked(); });
}

void ChatButton::onChatClicked() {
    if (ChatObject != nullptr) {
        ChatObject->SetActive(!ChatObject->ActiveSelf());
    }
}

} // namespace bf
