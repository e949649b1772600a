#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;

// Behind the match screen's menu button and the OK of its message box.
class MenuButton : public Component {
public:
    // Registers onMenuClicked and onOk, which the buttons invoke by name.
    MenuButton();

    // The menu's message box; set up by the scene.
    GameObject* messageBox = nullptr;

    // Shows the message box.
    void onMenuClicked();
    // Hides the message box.
    void onOk();
};

} // namespace bf
