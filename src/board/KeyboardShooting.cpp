/*
 * Lets the arrow keys aim at a cell of the shooting grid and Enter shoot at it. Each Update first
 * decides whether the grid may take keys, then handles at most one key, then redraws the ring. The
 * aim is the pair x_ and y_, kept within 0 to 9, and the cell's button tells whether it can still
 * be shot at. Arrow keys are shared with KeyboardFocus: SetAiming takes them for the turn and
 * hands them back afterwards.
 */
#include "board/KeyboardShooting.h"

#include "board/BoardSquare.h"
#include "board/GameBoard.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"

#include <algorithm>

namespace bf {
namespace {

// An object counts as below itself, so a shape on the board object passes too.
bool Below(const GameObject& object, const GameObject& ancestor) {
    for (const GameObject* at = &object; at != nullptr; at = at->Parent()) {
        if (at == &ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

void KeyboardShooting::OnCreated() {
    // SetAiming and ShowRing use both rings without a check, so they must exist before the first
    // Update.
    aimRing_.emplace(Object(), "AimRing", Palette::Focus);
    shotRing_.emplace(Object(), "ShotCellRing", Palette::Miss);
}

void KeyboardShooting::OnShown() {
    // A new match aims at the centre: no cell is more than five presses from it.
    x_ = 4;
    y_ = 4;
}

void KeyboardShooting::OnHidden() {
    // Gives the arrows back to the keyboard focus, which would otherwise stay without them after
    // the grid is gone.
    SetAiming(false);
}

GameObject* KeyboardShooting::AimedButton() const {
    auto* cell = gameBoard != nullptr ? gameBoard->GetSquareByPos(x_, y_) : nullptr;
    auto* square = cell != nullptr ? cell->GetComponent<BoardSquare>() : nullptr;
    return square != nullptr ? square->ButtonObject : nullptr;
}

// A missing button counts as shot, which is why Update may use AimedButton() unchecked once this
// returns false.
bool KeyboardShooting::AimIsShot() const {
    const auto* button = AimedButton();
    return button == nullptr || !button->ActiveSelf();
}

bool KeyboardShooting::UsersTurn() const {
    if (GridBlocker == nullptr || GridBlocker->ActiveInHierarchy()) {
        return false;
    }
    // A box or the result over the grid takes the keys, as it takes touches.
    auto* cell = gameBoard != nullptr ? gameBoard->GetSquareByPos(x_, y_) : nullptr;
    if (cell == nullptr) {
        return false;
    }
    // Only the aimed cell is probed: a shape there from outside the board means something covers
    // the grid, while no shape at all leaves the turn open.
    const Shape2D* top = GetScene().ShapeAt(cell->Position().XY());
    return top == nullptr || Below(top->Object(), gameBoard->Object());
}

void KeyboardShooting::Update() {
    SetAiming(UsersTurn());
    if (!aiming_) {
        return;
    }
    const Input& input = GetScene().GetInput();
    if (input.KeyPressed(Key::Left)) {
        Move(-1, 0);
    } else if (input.KeyPressed(Key::Right)) {
        Move(1, 0);
    } else if (input.KeyPressed(Key::Up)) {
        Move(0, -1); // rows count from the top
    } else if (input.KeyPressed(Key::Down)) {
        Move(0, 1);
    } else if (input.KeyPressed(Key::Enter) && (focus == nullptr || focus->Focused() == nullptr)) {
        // A shot cell has no button: Enter there does nothing.
        if (!AimIsShot()) {
            if (auto* button = AimedButton()->GetComponent<GenericButton>()) {
                button->SimulateDispatchEvent();
            }
        }
    }
    ShowRing();
}

void KeyboardShooting::SetAiming(bool aiming) {
    // Acting only on a change matters: Update calls this each frame, and clearing the focus every
    // time would stop Tab from reaching anything during the turn.
    if (aiming == aiming_) {
        return;
    }
    aiming_ = aiming;
    if (focus != nullptr) {
        focus->arrowsMoveFocus = !aiming;
        // The turn begins on the grid, wherever Tab had left the focus.
        if (aiming) {
            focus->Clear();
        }
    }
    if (!aiming) {
        aimRing_->Hide();
        shotRing_->Hide();
    }
}

// Moves the aim to the cell whose button has the focus; a focused button outside the grid matches
// no cell and leaves the aim alone. The focus is cleared either way, so the next Enter shoots at
// the aim. With the focus on cell (7, 2), Left ends at (6, 2).
void KeyboardShooting::TakeFocusedCell() {
    if (focus == nullptr || focus->Focused() == nullptr || gameBoard == nullptr) {
        return;
    }
    const GameObject* focused = &focus->Focused()->Object();
    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            auto* cell = gameBoard->GetSquareByPos(x, y);
            auto* square = cell != nullptr ? cell->GetComponent<BoardSquare>() : nullptr;
            if (square != nullptr && square->ButtonObject == focused) {
                x_ = x;
                y_ = y;
            }
        }
    }
    focus->Clear();
}

void KeyboardShooting::Move(std::int32_t dx, std::int32_t dy) {
    // From a cell Tab reached, the arrows go on from there; from a button, back to the aim.
    TakeFocusedCell();
    // At an edge the aim stays put instead of wrapping round.
    x_ = std::clamp(x_ + dx, 0, 9);
    y_ = std::clamp(y_ + dy, 0, 9);
}

void KeyboardShooting::ShowRing() {
    const bool onGrid = focus == nullptr || focus->Focused() == nullptr;
    const auto* button = AimedButton();
    const auto* shape = button != nullptr ? button->GetComponent<Shape2D>() : nullptr;
    if (!onGrid || shape == nullptr) {
        aimRing_->Hide();
        shotRing_->Hide();
        return;
    }
    // The bounds come from the cell's button even when it is inactive, so a shot cell still gets a
    // ring, in the other colour. One ring is hidden as the other is drawn.
    const bool shot = AimIsShot();
    (shot ? shotRing_ : aimRing_)->Surround(FocusRing::BoundsOf(*shape));
    (shot ? aimRing_ : shotRing_)->Hide();
}

} // namespace bf
