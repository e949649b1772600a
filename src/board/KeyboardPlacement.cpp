/*
 * Lets the keys pick a ship, move or turn it, and press Ready. Update runs this each frame while
 * the Ready button is visible: it settles the selection first, then does at most one action, then
 * draws the ring around the selected ship. Moves and turns both go through TryLay, which lays the
 * ship, has the whole fleet validated and restores the old place on refusal.
 */
#include "board/KeyboardPlacement.h"

#include "board/BoatHolder.h"
#include "board/GameBoard.h"
#include "common/GameValidator.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "ui/GenericButton.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"

#include <algorithm>

namespace bf {

void KeyboardPlacement::OnCreated() {
    // Update uses the ring without a check, so it has to exist before the first frame.
    ring_.emplace(Object(), "SelectedShipRing", Palette::Focus);
}

void KeyboardPlacement::OnShown() {
    selected_ = 2;
    if (focus != nullptr) {
        // Otherwise one arrow press would move both the ship and the button focus.
        focus->arrowsMoveFocus = false;
    }
}

void KeyboardPlacement::OnHidden() {
    if (focus != nullptr) {
        focus->arrowsMoveFocus = true;
    }
}

GameObject* KeyboardPlacement::Selected() const {
    if (gameBoard == nullptr) {
        return nullptr;
    }
    GameObject* ships[] = {gameBoard->Boat2, gameBoard->Boat3, gameBoard->Boat4, gameBoard->Boat5};
    // Sizes 2 to 5 map to indices 0 to 3, so selected_ must never leave that range.
    return ships[selected_ - 2];
}

bool KeyboardPlacement::ReadyShown() const {
    return ReadyButton != nullptr && ReadyButton->ActiveInHierarchy();
}

void KeyboardPlacement::Update() {
    GameObject* ship = Selected();
    if (ship == nullptr || !ReadyShown()) {
        ring_->Hide();
        return;
    }
    const Input& input = GetScene().GetInput();
    if (input.KeyPressed(Key::Space)) {
        selected_ = selected_ == 5 ? 2 : selected_ + 1;
    }
    for (std::int32_t size = 2; size <= 5; ++size) {
        if (input.KeyPressed(CharacterKey(static_cast<char>('0' + size)))) {
            selected_ = size;
        }
    }
    // The else-if chain allows one action a frame; with Left and R pressed together, only the move
    // is made.
    if (input.KeyPressed(Key::Left)) {
        Move(-1, 0);
    } else if (input.KeyPressed(Key::Right)) {
        Move(1, 0);
    } else if (input.KeyPressed(Key::Up)) {
        Move(0, -1); // rows count from the top
    } else if (input.KeyPressed(Key::Down)) {
        Move(0, 1);
    } else if (input.KeyPressed(CharacterKey('r'))) {
        Turn();
    } else if (input.KeyPressed(Key::Enter) && (focus == nullptr || focus->Focused() == nullptr)) {
        PressReady();
        // Leaves early so that the ring hidden by PressReady is not drawn again below.
        return;
    }
    // Asks for the selection again, because ship may be the one selected before this frame's keys.
    if (const auto* shape = Selected()->GetComponent<Shape2D>()) {
        ring_->Surround(FocusRing::BoundsOf(*shape));
    }
}

void KeyboardPlacement::Move(std::int32_t dx, std::int32_t dy) {
    // This refers to the live record, which TryLay changes and puts back on refusal. Each step
    // therefore counts from the same anchor: with another ship in the way, x = 2 tries 3, then 4,
    // not 3, then 5.
    const Boat& boat = BoatHolder::RecordOf(*Selected());
    // The first legal place along the way: a ship in the way is jumped over.
    for (std::int32_t step = 1; step < 10; ++step) {
        if (TryLay(boat.X + dx * step, boat.Y + dy * step, boat.IsHorizontal)) {
            return;
        }
    }
}

void KeyboardPlacement::Turn() {
    const Boat& boat = BoatHolder::RecordOf(*Selected());
    const bool horizontal = !boat.IsHorizontal;
    // Turned about its first cell; an end that would stick out pulls it back onto the board.
    const std::int32_t last = 10 - boat.Size;
    // A vertical size 4 at column 8 has last = 6, so it turns onto columns 6 to 9.
    const std::int32_t x = horizontal ? std::min(boat.X, last) : boat.X;
    const std::int32_t y = horizontal ? boat.Y : std::min(boat.Y, last);
    // A refused turn needs no handling, since TryLay has already put the ship back.
    TryLay(x, y, horizontal);
}

bool KeyboardPlacement::TryLay(std::int32_t x, std::int32_t y, bool horizontal) {
    GameObject& ship = *Selected();
    // Must be a copy: PositionShip overwrites the record, and a reference would lose the place to
    // return to.
    const Boat before = BoatHolder::RecordOf(ship);
    GameBoard::PositionShip(ship, x, y, horizontal, false);
    if (GameValidator::ValidateBoatPlacement(gameBoard->GetBoats())) {
        return true;
    }
    GameBoard::PositionShip(ship, before.X, before.Y, before.IsHorizontal, false);
    return false;
}

void KeyboardPlacement::PressReady() {
    // Relies on Update having found the button through ReadyShown; it is not checked for null
    // here.
    auto* button = ReadyButton->GetComponent<GenericButton>();
    if (button != nullptr && button->IsActiveAndEnabled()) {
        button->SimulateDispatchEvent();
    }
    ring_->Hide();
}

} // namespace bf
