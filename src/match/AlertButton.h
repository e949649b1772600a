#pragma once

#include "platform/Component.h"

namespace bf {

class MultiplayerGameManager;

// Behind the match screen's alert button: rings the opponent, at any time and as often as pressed.
class AlertButton : public Component {
public:
    // Registers onAlertClicked, which the button invokes by name.
    AlertButton();

    // The session manager; set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;

    // Sends "RING"; the opponent's client plays the sound "ring".
    void onAlertClicked();
};

} // namespace bf
