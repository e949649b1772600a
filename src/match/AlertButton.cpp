/*
 * Passes the alert button's message on to the session manager, and ignores it when none is set.
 */
#include "match/AlertButton.h"

#include "net/MultiplayerGameManager.h"

namespace bf {

AlertButton::AlertButton() {
    OnMessage("onAlertClicked", [this] { onAlertClicked(); });
}

void AlertButton::onAlertClicked() {
    if (multiplayerGameManager != nullptr) {
        multiplayerGameManager->Ring();
    }
}

} // namespace bf
