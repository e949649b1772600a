/*
 * Turns a press of the alert button into a ring and a bell shake, skipping whichever target is
 * unset.
 */
#include "match/AlertButton.h"

#include "net/MultiplayerGameManager.h"
#include "ui/ShakeEffect.h"

namespace bf {

AlertButton::AlertButton() {
    OnMessage("onAlertClicked", [this] { onAlertClicked(); });
}

void AlertButton::onAlertClicked() {
    if (multiplayerGameManager != nullptr) {
        multiplayerGameManager->Ring();
    }
    if (bellShake != nullptr) {
        bellShake->Shake();
    }
}

} // namespace bf
