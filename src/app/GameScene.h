#pragma once

#include "platform/GameObject.h"

namespace bf {

class Scene;
class NavigationMain;
class NavigationHeader;
class TextDisplay;

// Builds the client's scene: the camera set-up, the start-up glue, the navigation with its
// header bar, and each screen's section with its objects and components wired together, as the
// program runs it. Tests build the same scene on the headless platform and touch it as a player.
class GameScene {
public:
    // Builds everything under the scene's root; the first frame creates and starts it.
    explicit GameScene(Scene& scene);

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

private:
    GameObject& BuildSystem();
    NavigationHeader& BuildHeader();
    GameObject& BuildStartSection();
};

} // namespace bf
