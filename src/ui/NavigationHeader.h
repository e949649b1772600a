#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;
class TextDisplay;

// The common header bar: a back button and the title of the screen below it.
class NavigationHeader : public Component {
public:
    // Registers "OnBackClicked" so that the back button's GenericButton can reach it.
    NavigationHeader();

    // The back button's object; its GenericButton sends "OnBackClicked" to this header.
    GameObject* BackButton = nullptr;
    // The text element that shows the title.
    TextDisplay* TextField = nullptr;

    // Returns to the previous section of the history.
    void OnBackClicked();
};

} // namespace bf
