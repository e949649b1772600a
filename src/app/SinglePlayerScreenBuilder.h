#pragma once

#include "platform/GameObject.h"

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
    };

    // References to what was built; the scene owns all of it.
    struct Objects {
        // The screen's section, hidden until the avatar selection's continue opens it.
        GameObject& section;
        SinglePlayerGame& game;
        TextDisplay& status;
        // Sends "onSinglePlayerBack" to the game.
        GenericButton& backButton;
    };

    // Builds the section under the parent and the game on the links' holder.
    static Objects Build(GameObject& parent, const Links& links);
};

} // namespace bf
