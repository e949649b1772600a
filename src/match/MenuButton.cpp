#include "match/MenuButton.h"

#include "platform/GameObject.h"

namespace bf {

MenuButton::MenuButton() {
    OnMessage("onMenuClicked", [this] { onMenuClicked(); });
    OnMessage("onOk", [this] { onOk(); });
}

void MenuButton::onMenuClicked() {
    if (messageBox != nullptr) {
        messageBox->SetActive(true);
    }
}

void MenuButton::onOk() {
    if (messageBox != nullptr) {
        messageBox->SetActive(false);
    }
}

} // namespace bf
