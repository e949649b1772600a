#pragma once

#include "common/Boat.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"

#include <cstdint>
#include <memory>

namespace bf {

class GameBoard;

// Lets the player pick up a ship of the large board with a finger or the mouse, move it, and drop
// it onto the nearest cell that keeps it on the board; a drop that breaks the rules puts it back
// where it lay when the touch began. Two pick-ups within TapWindowSeconds turn it a quarter turn.
class DragShip : public Component {
public:
    // How long a tap window stays open, in seconds.
    static constexpr double TapWindowSeconds = 0.2;

    // The ship follows the pointer.
    bool isDragging = false;
    // Ship position minus pointer position, taken at pick-up.
    Vector3 offset;
    // A tap window is open.
    bool isTapCountdownRunning = false;
    // Pick-ups since the tap window opened.
    std::int32_t tapCount = 0;
    // The ship's own record; taken from the ship's BoatHolder when the scene leaves it unset.
    std::shared_ptr<Boat> boat;
    // Display x of column 0, display x of column 9 and display y of row 9, in the board's space.
    float boardMinX = -7.228f;
    float boardMaxX = 4.675f;
    float boardMaxY = -9.08f;
    // The board whose fleet is validated on every drop.
    GameBoard* gameBoard = nullptr;
    // The record's anchor and direction when the current touch began.
    Vector2 positionBeforeDrag;
    bool isHorizontalBeforeDrag = true;

    // Handles this frame's pointer at a scene point (depth already the ship's) in a phase.
    void HandleDrag(Vector3 position, TouchPhase phase);

protected:
    void OnCreated() override;
    // Reads the pointer of this frame and hands it to HandleDrag.
    void Update() override;
    // A hidden ship drops nothing: it is put back on its record and its tap window closes.
    void OnHidden() override;

private:
    void Begin(Vector3 point);
    void Drop(Vector3 point);
    bool LooksHorizontal() const;
    // Closes the tap window after TapWindowSeconds, turning the ship if it was picked up twice.
    Routine<> TapCountdown();
};

} // namespace bf
