#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;

// Behind the match screen's chat button: opens and closes the chat panel.
class ChatButton : public Component {
public:
    // Registers onChatClicked, which the button invokes by name.
    ChatButton();

    // The chat panel; set up by the scene.
    GameObject* ChatObject = nullptr;

    // Shows the chat panel when it is hidden and hides it when it is shown.
    void onChatClicked();
};

} // namespace bf
