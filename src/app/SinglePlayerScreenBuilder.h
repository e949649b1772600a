#pragma once

#include "platform/GameObject.h"
#include "platform/Math.h"

#include <vector>

namespace bf {

class GenericButton;
class LoggedIncontroller;
class Services;
class SinglePlayerGame;
class TextDisplay;

// Builds the single-player screen under a parent (a hidden section with its title, the status line
// and a back button) and the SinglePlayerGame that runs the computer opponent while it shows, on an
// object of its own that stays active. World units on a portrait screen 15.36 units wide, centred on
// the camera.
class SinglePlayerScreenBuilder {
public:
    // What single player works with that lives elsewhere in the scene; any may be set later on the
    // SinglePlayerGame.
    struct Links {
        // The object the game runs on, outside every screen so that it watches them all.
        GameObject* gameHolder = nullptr;
        Services* services = nullptr;
        GameObject* lobbySection = nullptr;
        LoggedIncontroller* lobby = nullptr;
        GameObject* startSection = nullptr;
        GameObject* loginSection = nullptr;
        // The lobby's buttons a guest has no use for, hidden while single play runs.
        std::vector<GameObject*> onlineOnly;
        // Where the guest lobby's way back to the start screen stands (in the lobby section).
        Vector3 leaveButtonAt;
    };

    // References to what was built; the scene owns all of it.
    struct Objects {
        // The screen's section, hidden until the avatar selection's continue opens it.
        GameObject& section;
        SinglePlayerGame& game;
        TextDisplay& status;
        // Sends "onSinglePlayerBack" to the game.
        GenericButton& backButton;
        // In the lobby, shown only while single play runs: sends "onSinglePlayerLeave" to the game.
        GenericButton& leaveButton;
    };

    // Builds the section under the parent, the game on the links' holder and the guest lobby's way
    // back in the lobby section (which the links must name).
    static Objects Build(GameObject& parent, const Links& links);
};

} // namespace bf
