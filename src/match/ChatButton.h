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
    // The chat panel's unread mark, which opening the panel clears; set up by the scene.
    GameObject* UnreadMark = nullptr;

    // Shows the chat panel when it is hidden, clearing the unread mark, and hides it when it is
    // shown.
    void onChatClicked();
};

} // namespace bf
