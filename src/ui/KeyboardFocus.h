#pragma once

#include "platform/Component.h"
#include "platform/Keys.h"
#include "platform/Math.h"
#include "ui/FocusRing.h"

#include <optional>
#include <vector>

namespace bf {

class GameObject;
class GenericButton;

// Keyboard-only use of whatever screen is shown. Tab moves a visible focus ring to the next thing
// that can be pressed, in reading order (top to bottom, then left to right), Shift-Tab to the one
// before; the arrow keys move it to the nearest one in their direction (over the shooting grid
// they move it from cell to cell, a crosshair); Enter presses the focused one. What can be pressed
// is every active button that a touch at its centre would reach, so buttons under a modal, under
// the grid's blocker or scrolled out of view are passed over. When the focused button stops being
// pressable (its screen was left), the ring goes and the next Tab starts from the first.
class KeyboardFocus : public Component {
public:
    // The focused button, or null.
    GenericButton* Focused() const { return focused_; }

    // Drops the focus: the ring goes and Enter presses nothing until Tab or an arrow picks again.
    void Clear() { Focus(nullptr); }

    // Every pressable button of the shown screen, in reading order.
    std::vector<GenericButton*> Pressables() const;

    // Whether a touch at the button's centre would reach it: it is active and nothing covers it.
    bool IsPressable(GenericButton& button) const;

    // Whether the arrow keys move the focus (a component that uses them itself, as the ship
    // placement does, turns this off while it does).
    bool arrowsMoveFocus = true;

protected:
    void OnCreated() override;
    void Update() override;

private:
    void Step(int direction);
    void MoveToward(Vector2 direction);
    void Focus(GenericButton* button);
    void PlaceRing();

    GenericButton* focused_ = nullptr;
    std::optional<FocusRing> ring_;
};

} // namespace bf
