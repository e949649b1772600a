#pragma once

#include "platform/GameObject.h"

namespace bf {

class GenericButton;
class InviteLinkPaste;
class SinglePlayerMultiPlayerController;
class TextDisplay;

// Makes a section the start screen: adds its controller and the single-player and multi-player
// buttons, in world units on a portrait screen 15.36 units wide centred on the camera, and the
// joining of a server by a pasted invite link: its question box and a status line under the buttons.
class StartScreenBuilder {
public:
    // References to what was built; the scene owns all of it.
    struct Objects {
        SinglePlayerMultiPlayerController& Controller;
        GenericButton& SinglePlayerButton;
        GenericButton& MultiPlayerButton;
        InviteLinkPaste& Invite;
        GameObject& InviteBox;
        GenericButton& JoinButton;
        GenericButton& JoinCancelButton;
        TextDisplay& InviteStatus;
    };

    // Builds into the start section; the two sections are where the choices lead (either may be
    // set later on the controller).
    static Objects Build(GameObject& startSection, GameObject* avatarSelect, GameObject* loginScreen);
};

} // namespace bf
