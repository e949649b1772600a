/*
 * Moves a keyboard focus among the buttons and presses the focused one through
 * SimulateDispatchEvent. Each Update first drops a focus that is no longer pressable, then handles
 * at most one key, then places the ring. Step and MoveToward both choose from a fresh Pressables
 * list, so nothing about the screen is cached between key presses except focused_.
 */
#include "ui/KeyboardFocus.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "ui/GenericButton.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bf {

namespace {

Vector2 Centre(const Rect& rect) {
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// Needs a button with a 2D shape, as the pointer is not checked; IsPressable tests for one before
// it calls this.
Vector2 CentreOf(const GenericButton& button) {
    return Centre(FocusRing::BoundsOf(*button.Object().GetComponent<Shape2D>()));
}

} // namespace

void KeyboardFocus::OnCreated() {
    // The ring hangs below this component's object. Focus and PlaceRing use ring_ unchecked, so it
    // has to exist before the first Update.
    ring_.emplace(Object(), "FocusRing", Palette::Focus);
}

bool KeyboardFocus::IsPressable(GenericButton& button) const {
    if (!button.IsActiveAndEnabled() || button.Object().GetComponent<Shape2D>() == nullptr) {
        return false;
    }
    // The centre goes to screen pixels because CheckPosition takes a pointer position; the
    // keyboard thus obeys the same hit test as a touch.
    const Vector3 screen = GetScene().MainCamera().WorldToScreen(CentreOf(button));
    return button.CheckPosition({screen.x, screen.y, 0});
}

std::vector<GenericButton*> KeyboardFocus::Pressables() const {
    std::vector<GenericButton*> found;
    for (auto* component : GetScene().ComponentsInOrder()) {
        auto* button = dynamic_cast<GenericButton*>(component);
        if (button != nullptr && IsPressable(*button)) {
            found.push_back(button);
        }
    }
    // Rows a little apart in height still read as one row.
    constexpr float RowTolerance = 0.05f;
    std::stable_sort(found.begin(), found.end(), [](const GenericButton* a, const GenericButton* b) {
        const Vector2 pa = CentreOf(*a);
        const Vector2 pb = CentreOf(*b);
        if (std::fabs(pa.y - pb.y) > RowTolerance) {
            return pa.y > pb.y;
        }
        return pa.x < pb.x;
    });
    return found;
}

void KeyboardFocus::Update() {
    // Checked before the keys, so that Enter cannot press a button that has since been hidden or
    // covered.
    if (focused_ != nullptr && !IsPressable(*focused_)) {
        Focus(nullptr);
    }
    const Input& input = GetScene().GetInput();
    if (input.KeyPressed(Key::Tab)) {
        Step(+1);
    } else if (input.KeyPressed(Key::Tab, Modifiers::Shift)) {
        Step(-1);
    } else if (arrowsMoveFocus && input.KeyPressed(Key::Left)) {
        MoveToward({-1, 0});
    } else if (arrowsMoveFocus && input.KeyPressed(Key::Right)) {
        MoveToward({1, 0});
    } else if (arrowsMoveFocus && input.KeyPressed(Key::Up)) {
        MoveToward({0, 1});
    } else if (arrowsMoveFocus && input.KeyPressed(Key::Down)) {
        MoveToward({0, -1});
    } else if (input.KeyPressed(Key::Enter) && focused_ != nullptr) {
        // Pressing may leave the screen; the ring follows in the next frame.
        focused_->SimulateDispatchEvent();
    }
    // Runs every frame, not just after a key, so the ring follows a button that moves.
    PlaceRing();
}

void KeyboardFocus::Step(int direction) {
    const auto pressables = Pressables();
    if (pressables.empty()) {
        Focus(nullptr);
        return;
    }
    const auto at = std::find(pressables.begin(), pressables.end(), focused_);
    const auto count = static_cast<long>(pressables.size());
    long index = 0;
    if (at != pressables.end()) {
        // Adding count keeps the sum from going negative: with 3 buttons, stepping back from index
        // 0 gives (0 - 1 + 3) % 3 = 2, the last one.
        index = ((at - pressables.begin()) + direction + count) % count;
    } else if (direction < 0) {
        // With nothing focused, a backward step starts at the last button and a forward one at
        // index 0.
        index = count - 1;
    }
    Focus(pressables[static_cast<std::size_t>(index)]);
}

void KeyboardFocus::MoveToward(Vector2 direction) {
    const auto pressables = Pressables();
    if (focused_ == nullptr) {
        // The first arrow picks up where a player looks first: the top-left pressable.
        Focus(pressables.empty() ? nullptr : pressables.front());
        return;
    }
    const Vector2 from = CentreOf(*focused_);
    GenericButton* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (auto* candidate : pressables) {
        const Vector2 offset = CentreOf(*candidate) - from;
        const float along = offset.x * direction.x + offset.y * direction.y;
        // Drops buttons behind or level with the focused one; the small threshold absorbs rounding
        // in the centres.
        if (candidate == focused_ || along <= 1e-3f) {
            continue;
        }
        // Straight ahead wins over a nearer one off to the side.
        const float across = std::fabs(offset.x * direction.y - offset.y * direction.x);
        // Sideways distance counts double. Going right, a button at offset (3, 0) scores 3 and
        // beats one at (1, 1.5), which scores 1 + 2 * 1.5 = 4.
        const float score = along + 2 * across;
        if (score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    // With no button in that direction the focus stays put; unlike Step, arrows do not wrap.
    if (best != nullptr) {
        Focus(best);
    }
}

// Only hides the ring; showing it is left to PlaceRing at the end of Update.
void KeyboardFocus::Focus(GenericButton* button) {
    focused_ = button;
    if (button == nullptr) {
        ring_->Hide();
    }
}

void KeyboardFocus::PlaceRing() {
    if (focused_ != nullptr) {
        ring_->Surround(FocusRing::BoundsOf(*focused_->Object().GetComponent<Shape2D>()));
    }
}

} // namespace bf
