#pragma once

#include "common/Boat.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"

#include <cstdint>
#include <memory>

namespace bf {

class GameBoard;
class ImageDisplay;

// Lets the player pick up a ship of the large board with a finger or the mouse, move it, and drop
// it onto the nearest cell that keeps it on the board; a drop that breaks the rules puts it back
// where it lay when the touch began, with a short sound. While it is carried, a ghost shows where
// it would land, green where the drop is legal and red where it is not. Two pick-ups within
// TapWindowSeconds turn it a quarter turn, and so does a right click on it: a resting ship's record
// and picture turn together (as Turn does); a ship still carried when the window closes is drawn
// turned, and its drop lays it that way.
class DragShip : public Component {
public:
    // How long a tap window stays open, in seconds.
    static constexpr double TapWindowSeconds = 0.2;
    // The sound of a ship that goes back where it was.
    static constexpr const char* SnapBackSound = "ship_snap_back";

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
    // Where the carried ship would land, with its art; set up by the scene (no ghost when null).
    GameObject* ghost = nullptr;
    ImageDisplay* ghostArt = nullptr;

    // Whether the ghost says the drop would be legal.
    bool GhostShowsLegal() const { return ghostLegal_; }

    // Turns the ship a quarter turn about its first cell, pulled back onto the board when its end
    // would stick out; a turn that breaks the rules leaves it as it was, with the snap-back sound.
    void Turn();

    // Handles this frame's pointer at a scene point (depth already the ship's) in a phase.
    void HandleDrag(Vector3 position, TouchPhase phase);

protected:
    void OnCreated() override;
    // Reads the pointer of this frame and hands it to HandleDrag.
    void Update() override;
    // A hidden ship drops nothing: it is put back on its record and its tap window closes.
    void OnHidden() override;

private:
    // A cell and direction the ship could lie in.
    struct Landing {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool horizontal = true;
    };

    void Begin(Vector3 point);
    void Drop(Vector3 point);
    // Where the ship, standing where it is drawn now, would land.
    Landing LandingHere() const;
    // Whether the fleet would be legal with the ship there.
    bool Legal(const Landing& landing) const;
    void ShowGhost();
    void HideGhost();
    void PlaySnapBack();
    bool TurnedBySecondaryClick();
    bool LooksHorizontal() const;
    // Draws the carried ship in the other direction; its drop takes the direction it is drawn in.
    void TurnCarried();
    // Closes the tap window after TapWindowSeconds, turning the ship if it was picked up twice:
    // a resting ship by Turn, so its record never lags behind its picture.
    Routine<> TapCountdown();

    bool ghostLegal_ = false;
};

} // namespace bf
