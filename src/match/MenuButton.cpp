/*
 * Toggles the visibility of one message box from two button messages, without pausing the match
 * behind it.
 */
#include "match/MenuButton.h"

#include "platform/GameObject.h"

namespace bf {

MenuButton::MenuButton() {
    OnMessage("onMenuClicked", [this] { onMenuClicked(); });
    OnMessage("onOk", [this] { onOk(); });
}

void MenuButton::onMenuClicked() {
    SetShown(messageBox, true);
}

void MenuButton::onOk() {
    SetShown(messageBox, false);
}

} // namespace bf
