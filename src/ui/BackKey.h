#pragma once

#include "platform/Component.h"

#include <vector>

namespace bf {

class GenericButton;
class KeyboardFocus;

// Escape, the desktop's back button: it presses the way back of what is shown and does nothing where
// the shown screen has none. The scene lists every screen's way back (a box's cancel or OK, the
// header's back arrow, a screen's own back button, the match's give-up button); one press of the key
// presses the first of them that a touch could press now, that is, shown and not covered by a box or
// a wait indicator. A held key's repeats do nothing.
class BackKey : public Component {
public:
    // The ways back, most specific first; set up by the scene.
    std::vector<GenericButton*> WaysBack;
    // Decides what a touch could press; set up by the scene.
    KeyboardFocus* focus = nullptr;

    // The first way back that a touch could press now, or null.
    GenericButton* Current() const;

protected:
    void Update() override;
};

} // namespace bf
