#pragma once

#include "platform/GameObject.h"

#include <vector>

namespace bf {

class AvatarItem;
class AvatarSelectionController;
class GenericButton;
class Services;

// Builds the avatar selection screen under a parent: a hidden section with the controller, one
// pressable item per portrait in a grid (numbered from 1, each showing its portrait and a hidden
// highlight), and the back and continue buttons. World units on a portrait screen 15.36 units wide,
// centred on the camera.
class AvatarSelectionBuilder {
public:
    // What the screen works with that lives elsewhere in the scene.
    struct Links {
        // The account-service client, which holds the user's avatar.
        Services* services = nullptr;
        // The single-player screen that continue opens.
        GameObject* singlePlayerSection = nullptr;
    };

    // References to what was built; the scene owns all of it.
    struct Objects {
        // The selection screen's section, hidden until navigated to.
        GameObject& Section;
        // The screen's controller, on the section.
        AvatarSelectionController& Controller;
        // The items, item n (avatar n - 1) at position n - 1.
        std::vector<AvatarItem*> Items;
        // The button that sends "onBackClicked" to the controller.
        GenericButton& BackButton;
        // The button that sends "onContinueClicked" to the controller.
        GenericButton& ContinueButton;
    };

    // Builds everything under the parent, hidden.
    static Objects Build(GameObject& parent, const Links& links);
};

} // namespace bf
