/*
 * Giving up takes two steps: the first click only shows the confirmation box, and confirming it
 * tells the session manager, leaves the match and returns to the lobby.
 */
#include "match/GiveUpButton.h"

#include "match/GamePlayController.h"
#include "net/MultiplayerGameManager.h"
#include "platform/GameObject.h"
#include "ui/NavigationMain.h"

#include <stdexcept>

namespace bf {

GiveUpButton::GiveUpButton() {
    OnMessage("onGiveUpClick", [this] { onGiveUpClick(); });
    OnMessage("onCancelClicked", [this] { onCancelClicked(); });
    OnMessage("onConfirmClicked", [this] { onConfirmClicked(); });
}

void GiveUpButton::onGiveUpClick() {
    SetShown(messageBox, true);
}

void GiveUpButton::onCancelClicked() {
    SetShown(messageBox, false);
}

void GiveUpButton::onConfirmClicked() {
    // Checked before anything changes, so an incomplete scene throws while the box is still up and
    // nothing has been sent.
    if (gamePlayController == nullptr || LoggedInScreen == nullptr ||
        gamePlayController->MatchScreen == nullptr) {
        throw std::logic_error(
            "GiveUpButton needs the match controller and the lobby's and match's sections");
    }
    SetShown(messageBox, false);
    // Without a session manager nothing is sent, but the player still leaves the match.
    if (multiplayerGameManager != nullptr) {
        multiplayerGameManager->GiveUp();
    }
    gamePlayController->LeaveGivenUpMatch();
    NavigationMain::ReturnTo(*LoggedInScreen, *gamePlayController->MatchScreen, false, "");
}

} // namespace bf
