#pragma once

#include "platform/Component.h"

namespace bf {

class MultiplayerGameManager;
class ShakeEffect;

// Behind the match screen's alert button: rings the opponent, at any time and as often as pressed.
class AlertButton : public Component {
public:
    // Registers onAlertClicked, which the button invokes by name.
    AlertButton();

    // The session manager; set up by the scene.
    MultiplayerGameManager* multiplayerGameManager = nullptr;
    // The bell's shake, which shows the user the ring went out; set up by the scene.
    ShakeEffect* bellShake = nullptr;

    // Sends "RING" and shakes the bell; the opponent's client plays the sound "ring".
    void onAlertClicked();
};

} // namespace bf
