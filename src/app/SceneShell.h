#pragma once

#include "platform/GameObject.h"
#include "platform/Translation.h"

namespace bf {

class Scene;
class NavigationMain;
class NavigationHeader;
class TextDisplay;

// Builds what every screen of the client stands in: the camera set-up, the start-up glue, the
// navigation with its header bar, the parent of all screens and the start section with its
// decorations. The client's scene (GameScene) adds its screens to it; tests of one screen build
// the shell alone and add the screen under test.
class SceneShell {
public:
    // Builds everything under the scene's root; the first frame creates and starts it.
    explicit SceneShell(Scene& scene);

    // The credits line at the foot of the start screen.
    static constexpr const char* CreditsLine = N_(
        "Icons by the game-icons.net authors (CC BY 3.0) \xC2\xB7 DejaVu Sans font (Bitstream Vera licence)");

    Scene& scene;

    // Carries the camera size adjustment and the start-up components.
    GameObject& System;
    // Everything on screen hangs below this object.
    GameObject& Screens;

    NavigationMain& Navigation;
    GameObject& HeaderBar;
    NavigationHeader& Header;

    // The section shown first.
    GameObject& StartSection;

protected:
    GameObject& BuildSystem();
    NavigationHeader& BuildHeader();
    GameObject& BuildStartSection();
};

} // namespace bf
