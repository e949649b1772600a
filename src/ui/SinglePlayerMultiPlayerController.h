#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;

// The start screen, on the screen's own section: single play leads to the avatar selection, which
// then continues to the single-player section; multi-player leads to the login screen. Registers
// "onSinglePlayerClicked" and "onMultiPlayerClicked".
class SinglePlayerMultiPlayerController : public Component {
public:
    // The avatar selection section; set up by the scene.
    GameObject* AvatarSelect = nullptr;
    // The login section; set up by the scene.
    GameObject* LoginScreen = nullptr;

    // Which choice was made last; written only.
    static bool isSinglePlayerSelected;

    // Registers the buttons' handlers.
    SinglePlayerMultiPlayerController();

    // Goes to the avatar selection under "Avatar Select", set up to continue to single play.
    void onSinglePlayerClicked();
    // Goes to the login screen under "Login".
    void onMultiPlayerClicked();

    // Clears the choice, so that each test starts as a fresh process.
    static void ResetForTests();
};

} // namespace bf
