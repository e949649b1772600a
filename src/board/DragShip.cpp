/*
 * Turns the pointer of each frame into picking up, moving and dropping one ship. Update builds a
 * scene point and a phase for HandleDrag, which acts on a move or an end only after Begin has set
 * isDragging. A drag moves the display alone; Drop snaps it to a cell, writes the record through
 * GameBoard::PositionShip, and lays the ship back if the fleet is then refused. TapCountdown runs
 * alongside and turns the display after a double pick-up.
 */
#include "board/DragShip.h"

#include "board/BoatHolder.h"
#include "board/GameBoard.h"
#include "common/GameValidator.h"
#include "platform/Scene.h"

#include <algorithm>
#include <cmath>

namespace bf {
namespace {

// Nearest whole number, a tie going to the even one (2.5 gives 2, 3.5 gives 4): nearbyint in the
// default rounding mode, which nothing in the program changes.
std::int32_t RoundHalfToEven(double value) {
    // Equal x bounds make the pitch 0, and 0 / 0 is NaN, which clamp would let through to an
    // undefined integer conversion.
    if (std::isnan(value)) {
        return 0; // degenerate bounds set by the scene
    }
    // Far outside the board the value only has to clamp the right way.
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(value), -1e6, 1e6));
}

} // namespace

void DragShip::OnCreated() {
    if (boat == nullptr) {
        if (auto* holder = Object().GetComponent<BoatHolder>()) {
            boat = holder->boat;
        }
    }
}

void DragShip::Update() {
    Input& input = GetScene().GetInput();
    Vector2 screen;
    TouchPhase phase = TouchPhase::Stationary;
    if (input.IsMobile()) {
        if (input.Touches().empty()) {
            return;
        }
        const Touch& first = input.Touches().front();
        screen = first.position;
        phase = first.phase;
    } else {
        // Tested before held, so a frame reporting both still counts as the pick-up.
        if (input.MouseButtonDown()) {
            phase = TouchPhase::Began;
        } else if (input.MouseButtonHeld()) {
            phase = TouchPhase::Moved;
        } else if (input.MouseButtonUp()) {
            phase = TouchPhase::Ended;
        } else {
            return;
        }
        screen = input.MousePosition();
    }
    Vector3 point = GetScene().MainCamera().ScreenToWorld({screen.x, screen.y, 0});
    // With the ship's own depth, offset.z is 0 at pick-up and dragging leaves the depth alone.
    point.z = Object().Position().z;
    HandleDrag(point, phase);
}

void DragShip::HandleDrag(Vector3 position, TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        Begin(position);
        break;
    case TouchPhase::Moved:
        if (isDragging) {
            Object().SetPosition(position + offset);
        }
        break;
    case TouchPhase::Ended:
        if (isDragging) {
            Drop(position);
        }
        break;
    case TouchPhase::Stationary:
    case TouchPhase::Canceled:
        break;
    }
}

void DragShip::Begin(Vector3 point) {
    // Taken before the hit test, while the record still holds the last laid place; Drop returns to
    // it.
    if (boat != nullptr) {
        positionBeforeDrag = {static_cast<float>(boat->X), static_cast<float>(boat->Y)};
        isHorizontalBeforeDrag = boat->IsHorizontal;
    }
    const Shape2D* hit = GetScene().ShapeAt(point.XY());
    // The shape found must belong to this ship, or a touch on another ship would move this one
    // too.
    if (hit == nullptr || &hit->Object() != &Object()) {
        return;
    }
    isDragging = true;
    offset = Object().Position() - point;
    // Only the first pick-up opens a window; later ones inside it just raise tapCount.
    if (!isTapCountdownRunning) {
        StartRoutine(TapCountdown());
    }
    ++tapCount;
}

void DragShip::Drop(Vector3 point) {
    Object().SetPosition(point + offset);
    const Vector3 local = Object().LocalPosition();
    // Ten columns have nine gaps: (4.675 + 7.228) / 9 is about 1.3226. A local x of -3.5 then
    // gives 2.82, so column 3.
    const double pitch = (static_cast<double>(boardMaxX) - boardMinX) / 9;
    const std::int32_t column = RoundHalfToEven((local.x - static_cast<double>(boardMinX)) / pitch);
    const std::int32_t rowFromBottom = RoundHalfToEven((local.y - static_cast<double>(boardMaxY)) / pitch);

    const bool horizontal = LooksHorizontal();
    const std::int32_t size = boat != nullptr ? boat->Size : 1;
    const std::int32_t x = std::clamp(column, 0, horizontal ? std::max(0, 10 - size) : 9);
    // A vertical ship runs down from its anchor, so size 4 needs rowFromBottom of at least 3: y is
    // at most 6 and the ship covers rows 6 to 9.
    const std::int32_t lowestRow = horizontal ? 0 : std::clamp(size - 1, 0, 9);
    const std::int32_t y = 9 - std::clamp(rowFromBottom, lowestRow, 9);

    // Laid before the check because the validator reads the fleet's records, not the display.
    GameBoard::PositionShip(Object(), x, y, horizontal, false);
    isDragging = false;

    if (gameBoard != nullptr && !GameValidator::ValidateBoatPlacement(gameBoard->GetBoats())) {
        GameBoard::PositionShip(Object(), static_cast<std::int32_t>(positionBeforeDrag.x),
                                static_cast<std::int32_t>(positionBeforeDrag.y), isHorizontalBeforeDrag,
                                false);
    }
}

bool DragShip::LooksHorizontal() const {
    double angle = std::fmod(static_cast<double>(Object().Rotation().z), 360.0);
    if (angle < 0) {
        angle += 360.0;
    }
    // PositionShip's -90 arrives here as 270 and counts as vertical; a quarter turn from there
    // gives 0, horizontal.
    return angle < 0.5;
}

Routine<> DragShip::TapCountdown() {
    isTapCountdownRunning = true;
    co_await WaitSeconds{TapWindowSeconds};
    if (tapCount >= 2) {
        const Vector3 rotation = Object().LocalRotation();
        Object().SetLocalRotation({rotation.x, rotation.y, rotation.z + 90});
    }
    tapCount = 0;
    isTapCountdownRunning = false;
}

void DragShip::OnHidden() {
    // The record has not changed during the drag, so laying the ship on it undoes the movement.
    if (isDragging && boat != nullptr) {
        GameBoard::PositionShip(Object(), boat->X, boat->Y, boat->IsHorizontal, false);
    }
    isDragging = false;
    tapCount = 0;
    isTapCountdownRunning = false;
}

} // namespace bf
