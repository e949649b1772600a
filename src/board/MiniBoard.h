#pragma once

#include "common/Boat.h"
#include "platform/Component.h"
#include "platform/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bf {

class BoardSquare;

// The small copy of the player's board shown while shooting: the player's fleet flies into it,
// and the opponent's shots are marked on its cells.
class MiniBoard : public Component {
public:
    // Length of the fly-in animations, in seconds.
    static constexpr double FlyInSeconds = 0.4;
    // The local height the background slides in from.
    static constexpr float BackgroundStartY = 20;

    // The mini board's own ship display objects, by size, each carrying its own Boat.
    GameObject* Boat2 = nullptr;
    GameObject* Boat3 = nullptr;
    GameObject* Boat4 = nullptr;
    GameObject* Boat5 = nullptr;
    // The mini board's background.
    GameObject* BackgroundObject = nullptr;
    // The 100 cells, at index X + 10 * Y.
    std::vector<BoardSquare*> Squares;

    // Shows the mini board, lays its ships where the player's fleet lies and starts the nine
    // fly-in animations together. A fleet without one of the sizes 2 to 5 throws at that size.
    void Setup(const std::vector<std::shared_ptr<Boat>>& bigBoats);

    // The cell at (x, y); throws std::out_of_range off the board or the list.
    BoardSquare* GetSquareByPos(std::int32_t x, std::int32_t y) const;

    // Hides the mini board and clears the opponent's markers from its cells.
    void Reset();

private:
    struct Rest {
        Vector3 position;
        Vector3 scale = Vector3::One();
    };

    void FlyInBackground();
    void FlyIn(GameObject& miniShip, const Boat& bigBoat, std::size_t slot);
    std::string AnimationName(const char* kind, const GameObject& object) const;

    // Where each animated object rests, kept while its animation runs so that a new set-up in
    // the middle of one starts from the rest and not from a point of the flight.
    Rest backgroundRest_;
    std::array<Rest, 4> shipRest_;
};

} // namespace bf
