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
// highlight), the back and continue buttons, and the placeholder single-player section that continue
// opens. World units on a portrait screen 15.36 units wide, centred on the camera.
class AvatarSelectionBuilder {
public:
    // Builds everything; `services` is the account-service client, the client's instance when null.
    explicit AvatarSelectionBuilder(GameObject& parent, Services* services = nullptr);

    // The selection screen's section, hidden until navigated to.
    GameObject& Section;
    // The screen's controller, on the section.
    AvatarSelectionController& Controller;
    // The single-player section that continue opens, hidden.
    GameObject& SinglePlayerSection;
    // The items, item n (avatar n - 1) at position n - 1.
    std::vector<AvatarItem*> Items;
    // The button that sends "onBackClicked" to the controller.
    GenericButton& BackButton;
    // The button that sends "onContinueClicked" to the controller.
    GenericButton& ContinueButton;

private:
    AvatarItem& BuildItem(int index);
};

} // namespace bf
