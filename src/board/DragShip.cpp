/*
 * Carries one ship with the pointer and lays it on a board cell. Update reduces touch or mouse to
 * a point and a phase, and HandleDrag turns these into a pick-up, a move with the ghost, or a
 * drop. While the ship is carried only its picture moves; its Boat record keeps the last laid
 * place until Drop or Turn writes a new one through GameBoard::PositionShip. The ghost and the
 * drop both take their cell from LandingHere, so the cell previewed is the cell tried.
 */
#include "board/DragShip.h"

#include "board/BoatHolder.h"
#include "board/GameBoard.h"
#include "common/GameValidator.h"
#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Shape.h"
#include "sound/SoundManager.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace bf {
namespace {

// Nearest whole number, a tie going to the even one (2.5 gives 2, 3.5 gives 4): nearbyint in the
// default rounding mode, which nothing in the program changes.
std::int32_t RoundHalfToEven(double value) {
    // With boardMaxX equal to boardMinX the pitch is zero: 0/0 gives NaN and ends here, while
    // other quotients become infinite and are clamped below. Converting either to an integer
    // directly would be undefined.
    if (std::isnan(value)) {
        return 0; // degenerate bounds set by the scene
    }
    // Far outside the board the value only has to clamp the right way.
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(value), -1e6, 1e6));
}

} // namespace

void DragShip::OnCreated() {
    // This must be the same record the fleet list holds, not an equal copy, because Legal finds
    // this ship by comparing pointers.
    if (boat == nullptr) {
        if (auto* holder = Object().GetComponent<BoatHolder>()) {
            boat = holder->boat;
        }
    }
}

void DragShip::Update() {
    Input& input = GetScene().GetInput();
    if (TurnedBySecondaryClick()) {
        return;
    }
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
        // Down is tested before held, so a frame that reports both still begins a drag.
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
    // With the ship's own depth in the point, offset.z comes out zero and dragging never changes
    // the depth.
    point.z = Object().Position().z;
    HandleDrag(point, phase);
}

// Every DragShip reads the pointer for itself, so Moved and Ended act only on the ship whose Begin
// set isDragging.
void DragShip::HandleDrag(Vector3 position, TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        Begin(position);
        break;
    case TouchPhase::Moved:
        if (isDragging) {
            Object().SetPosition(position + offset);
            ShowGhost();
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
    // Taken from the record before anything moves, so Drop has a cell and direction to go back to.
    if (boat != nullptr) {
        positionBeforeDrag = {static_cast<float>(boat->X), static_cast<float>(boat->Y)};
        isHorizontalBeforeDrag = boat->IsHorizontal;
    }
    const Shape2D* hit = GetScene().ShapeAt(point.XY());
    if (hit == nullptr || &hit->Object() != &Object()) {
        return;
    }
    isDragging = true;
    offset = Object().Position() - point;
    // A pick-up inside an open window only raises tapCount; a second countdown would close the
    // window twice.
    if (!isTapCountdownRunning) {
        StartRoutine(TapCountdown());
    }
    ++tapCount;
}

// Rows are counted up from the bottom, where boardMaxY lies, then flipped. With the default bounds
// the pitch is about 1.3226. A vertical ship of size 3 at local (-3.3, -8) gives column 2.97, so
// 3, and row 0.82 from the bottom, so 1. It needs two rows below its first cell, so 1 is raised to
// 2 and y is 7, covering rows 7 to 9.
DragShip::Landing DragShip::LandingHere() const {
    const Vector3 local = Object().LocalPosition();
    const double pitch = (static_cast<double>(boardMaxX) - boardMinX) / 9;
    const std::int32_t column = RoundHalfToEven((local.x - static_cast<double>(boardMinX)) / pitch);
    const std::int32_t rowFromBottom = RoundHalfToEven((local.y - static_cast<double>(boardMaxY)) / pitch);

    const bool horizontal = LooksHorizontal();
    const std::int32_t size = boat != nullptr ? boat->Size : 1;
    const std::int32_t x = std::clamp(column, 0, horizontal ? std::max(0, 10 - size) : 9);
    const std::int32_t lowestRow = horizontal ? 0 : std::clamp(size - 1, 0, 9);
    const std::int32_t y = 9 - std::clamp(rowFromBottom, lowestRow, 9);
    return {x, y, horizontal};
}

bool DragShip::Legal(const Landing& landing) const {
    if (gameBoard == nullptr) {
        return true;
    }
    // The fleet as it would be, this ship moved and the others where they lie.
    std::vector<std::shared_ptr<Boat>> fleet;
    // Copies are tried so that hovering never alters the real records, which the board shares.
    for (const auto& other : gameBoard->GetBoats()) {
        auto copy = std::make_shared<Boat>(*other);
        if (other == boat) {
            copy->X = landing.x;
            copy->Y = landing.y;
            copy->IsHorizontal = landing.horizontal;
        }
        fleet.push_back(copy);
    }
    return GameValidator::ValidateBoatPlacement(fleet);
}

// The ship is first placed under the pointer because LandingHere reads its drawn position.
// PositionShip then writes the record, and only after that can the board's fleet be validated with
// the new place in it; a refused drop is undone by laying the ship a second time.
void DragShip::Drop(Vector3 point) {
    Object().SetPosition(point + offset);
    const Landing landing = LandingHere();
    GameBoard::PositionShip(Object(), landing.x, landing.y, landing.horizontal, false);
    isDragging = false;
    HideGhost();

    if (gameBoard != nullptr && !GameValidator::ValidateBoatPlacement(gameBoard->GetBoats())) {
        GameBoard::PositionShip(Object(), static_cast<std::int32_t>(positionBeforeDrag.x),
                                static_cast<std::int32_t>(positionBeforeDrag.y), isHorizontalBeforeDrag,
                                false);
        PlaySnapBack();
    }
}

void DragShip::ShowGhost() {
    if (ghost == nullptr) {
        return;
    }
    const Landing landing = LandingHere();
    ghostLegal_ = Legal(landing);
    ghost->SetActive(true);
    // PositionShip writes the record of the object it lays, so the ghost needs a Boat of its own;
    // sharing the ship's would move the fleet while hovering.
    GameBoard::PositionShip(*ghost, landing.x, landing.y, landing.horizontal, false);
    if (ghostArt != nullptr) {
        Colour colour = ghostLegal_ ? Palette::Energy : Palette::Hit;
        colour.a = 0.55f;
        ghostArt->colour = colour;
    }
}

void DragShip::HideGhost() {
    SetShown(ghost, false);
}

void DragShip::PlaySnapBack() {
    if (auto* sound = SoundManager::GetInstance(GetScene())) {
        sound->PlayOneTimeSoundEffect(SnapBackSound, false, true);
    }
}

bool DragShip::TurnedBySecondaryClick() {
    const Input& input = GetScene().GetInput();
    if (isDragging || !input.SecondaryClicked()) {
        return false;
    }
    const Vector2 screen = input.SecondaryClickPosition();
    const Vector3 point = GetScene().MainCamera().ScreenToWorld({screen.x, screen.y, 0});
    const Shape2D* hit = GetScene().ShapeAt(point.XY());
    if (hit == nullptr || &hit->Object() != &Object()) {
        return false;
    }
    // The click is used up even when Turn refuses, so Update skips the ordinary pointer for this
    // frame.
    Turn();
    return true;
}

void DragShip::Turn() {
    if (boat == nullptr) {
        return;
    }
    // Only the axis the ship turns onto needs pulling back. A vertical ship of size 5 at X 8 has
    // last = 5, so it turns to X 5 and keeps its Y.
    const bool horizontal = !boat->IsHorizontal;
    const std::int32_t last = 10 - boat->Size;
    const Landing turned{horizontal ? std::min(boat->X, last) : boat->X,
                         horizontal ? boat->Y : std::min(boat->Y, last), horizontal};
    if (!Legal(turned)) {
        PlaySnapBack();
        return;
    }
    GameBoard::PositionShip(Object(), turned.x, turned.y, turned.horizontal, false);
}

void DragShip::TurnCarried() {
    // Drawn the way the drop will lay it (a vertical ship reaches down from its first cell), so the
    // picture under the pointer and the ghost agree.
    const Vector3 rotation = Object().LocalRotation();
    Object().SetLocalRotation({rotation.x, rotation.y, LooksHorizontal() ? -90.0f : 0.0f});
    // A resting finger reports Stationary, which HandleDrag ignores, so the ghost has to be
    // redrawn here to show the new direction.
    if (ghost != nullptr && ghost->ActiveSelf()) {
        ShowGhost();
    }
}

// Reads the picture, not the record, since a carried ship may be turned ahead of its record. An
// angle of -90 becomes 270 and counts as vertical.
bool DragShip::LooksHorizontal() const {
    double angle = std::fmod(static_cast<double>(Object().Rotation().z), 360.0);
    if (angle < 0) {
        angle += 360.0;
    }
    return angle < 0.5;
}

Routine<> DragShip::TapCountdown() {
    isTapCountdownRunning = true;
    co_await WaitSeconds{TapWindowSeconds};
    // Three or more pick-ups still make one turn. A carried ship is only redrawn, because Turn
    // would lay it on its record's cell, away from the pointer.
    if (tapCount >= 2) {
        if (isDragging) {
            TurnCarried();
        } else {
            Turn();
        }
    }
    tapCount = 0;
    isTapCountdownRunning = false;
}

void DragShip::OnHidden() {
    HideGhost();
    // The record still holds the place from before the carry, so laying the ship on it undoes both
    // the movement and any turn made in the air.
    if (isDragging && boat != nullptr) {
        GameBoard::PositionShip(Object(), boat->X, boat->Y, boat->IsHorizontal, false);
    }
    isDragging = false;
    tapCount = 0;
    // Begin starts a countdown only while this flag is clear, so leaving it set could block later
    // double taps.
    isTapCountdownRunning = false;
}

} // namespace bf
