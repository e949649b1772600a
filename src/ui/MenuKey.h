#pragma once

#include "platform/Component.h"

#include <vector>

namespace bf {

class BackKey;
class GenericButton;
class KeyboardFocus;

// The Menu key (a game controller's Start, a keyboard's menu key): it opens the shown screen's menu.
// The scene lists the screens' menus (the match's menu button, the lobby's settings); one press of
// the key presses the first of them that a touch could press now. Where none can be pressed (a box
// is open, or the screen has no menu of its own) the key presses the screen's way back as Escape
// would, so it closes an open box, leaves a screen reached from the lobby and, with the Start
// button's menu open, closes it again. A held key's repeats do nothing.
class MenuKey : public Component {
public:
    // The menus, most specific first; set up by the scene.
    std::vector<GenericButton*> Menus;
    // Where no menu can be pressed, the way back it presses instead; set up by the scene.
    BackKey* wayBack = nullptr;
    // Decides what a touch could press; set up by the scene.
    KeyboardFocus* focus = nullptr;

    // What a press of the key presses now, or null.
    GenericButton* Current() const;

protected:
    void Update() override;
};

} // namespace bf
