#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;
class GamePlayController;
class MultiplayerGameManager;

// Behind the match screen's give-up button and the two buttons of its confirmation box.
class GiveUpButton : public Component {
public:
    // Registers onGiveUpClick, onCancelClicked and onConfirmClicked, which the buttons invoke by name.
    GiveUpButton();

    // The match controller; set up by the scene.
    GamePlayController* gamePlayController = nullptr;
    // The lobby's section; set up by the scene.
    GameObject* LoggedInScreen = nullptr;
    // The session manager; set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;
    // The confirmation box; set up by the scene.
    GameObject* messageBox = nullptr;

    // Asks for confirmation.
    void onGiveUpClick();
    // Closes the confirmation box; the match goes on.
    void onCancelClicked();
    // Sends "GIVE_UP" and returns to the lobby at once, without a result screen; the connection stays
    // until the server's result brings the new points (see GamePlayController::LeaveGivenUpMatch).
    void onConfirmClicked();
};

} // namespace bf
