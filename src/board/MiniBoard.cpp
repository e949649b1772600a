/*
 * Copies the large board's fleet onto a small board and animates it into place. Setup first lays
 * each mini ship at its final cell, then FlyIn starts tweens that bring it there from the large
 * ship's place and size. The rest positions and scales outlive a call, so a repeated Setup can
 * recover from a flight that is still running. Shots are marked on cells found through
 * GetSquareByPos, and Reset clears them.
 */
#include "board/MiniBoard.h"

#include "board/BoardSquare.h"
#include "board/BoatHolder.h"
#include "board/GameBoard.h"
#include "platform/Scene.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace bf {

void MiniBoard::Setup(const std::vector<std::shared_ptr<Boat>>& bigBoats) {
    Object().SetActive(true);
    FlyInBackground();
    for (const std::int32_t size : {2, 3, 4, 5}) {
        const Boat* bigBoat = nullptr;
        for (const auto& boat : bigBoats) {
            // Empty entries are skipped, and the first record of a size wins.
            if (boat != nullptr && boat->Size == size) {
                bigBoat = boat.get();
                break;
            }
        }
        if (bigBoat == nullptr) {
            throw std::invalid_argument(std::string(GameBoard::NoBoatOfSizeMessage) + std::to_string(size));
        }
        GameObject& miniShip = GameBoard::ShipOfSize({Boat2, Boat3, Boat4, Boat5}, size);
        // Writes the mini ship's own record; the large fleet's record is only read. It must come
        // before FlyIn, which takes the laid position as the rest.
        GameBoard::PositionShip(miniShip, bigBoat->X, bigBoat->Y, bigBoat->IsHorizontal, true);
        FlyIn(miniShip, *bigBoat, static_cast<std::size_t>(size - 2));
    }
}

void MiniBoard::FlyInBackground() {
    if (BackgroundObject == nullptr) {
        return;
    }
    auto& tweens = GetScene().Tweens();
    const std::string name = AnimationName("Move", *BackgroundObject);
    // In mid-flight the current position is not the rest, so the kept one is put back before it is
    // read again below. Without this, each interrupted set-up would leave the background somewhere
    // along its path.
    if (tweens.IsRunning(name)) {
        tweens.Cancel(name);
        BackgroundObject->SetLocalPosition(backgroundRest_.position);
    }
    backgroundRest_.position = BackgroundObject->LocalPosition();
    const Vector3 rest = backgroundRest_.position;
    tweens.MoveFrom(*BackgroundObject, {rest.x, BackgroundStartY, rest.z}, FlyInSeconds, name);
}

void MiniBoard::FlyIn(GameObject& miniShip, const Boat& bigBoat, std::size_t slot) {
    auto& tweens = GetScene().Tweens();
    const std::string scaleName = AnimationName("Scale", miniShip);
    const std::string moveName = AnimationName("Move", miniShip);
    Rest& rest = shipRest_[slot];
    // The position was just laid; only the scale may be caught in a flight.
    if (tweens.IsRunning(scaleName)) {
        miniShip.SetLocalScale(rest.scale);
    }
    // Both old flights must end before the new ones start, or they would go on moving the ship
    // away from the rest recorded next.
    tweens.Cancel(scaleName);
    tweens.Cancel(moveName);
    // Read after the scale has been restored, so the rest is never a value from halfway through an
    // animation.
    rest = {miniShip.LocalPosition(), miniShip.LocalScale()};

    // Without a display of the large ship (a fleet built in code) the ship flies from where it is.
    const GameObject* bigShip = BoatHolder::FindDisplay(GetScene().Root(), bigBoat);
    const Vector3 bigScale = bigShip != nullptr ? bigShip->LossyScale() : rest.scale;
    const Vector3 bigPosition = bigShip != nullptr ? bigShip->Position() : miniShip.Position();

    tweens.ScaleFrom(miniShip, {bigScale.x, bigScale.y, rest.scale.z}, FlyInSeconds, scaleName);
    // The large ship's scene point, at the mini ship's own depth, in the mini ship's parent space.
    const Vector3 startInScene{bigPosition.x, bigPosition.y, miniShip.Position().z};
    const Vector3 startLocal =
        miniShip.Parent() != nullptr ? miniShip.Parent()->LocalToWorld().Inverse(startInScene) : startInScene;
    // Only x and y travel; the local depth stays at its rest throughout the flight.
    tweens.MoveFrom(miniShip, {startLocal.x, startLocal.y, rest.position.z}, FlyInSeconds, moveName);
}

// The same object gets the same name on each call, which is how a later Setup finds the flight an
// earlier one started.
std::string MiniBoard::AnimationName(const char* kind, const GameObject& object) const {
    // Unique per object, so that two mini boards never cancel each other's animations.
    return std::string("MiniBoard.") + kind + "." + std::to_string(reinterpret_cast<std::uintptr_t>(&object));
}

BoardSquare* MiniBoard::GetSquareByPos(std::int32_t x, std::int32_t y) const {
    // Off-board coordinates throw in CellIndex; a list with too few cells throws in at.
    return Squares.at(GameBoard::CellIndex(x, y));
}

// Running flights are not cancelled and the ships keep their records; the next Setup deals with
// both.
void MiniBoard::Reset() {
    Object().SetActive(false);
    for (auto* square : Squares) {
        if (square != nullptr) {
            square->ClearOpponentMarks();
        }
    }
}

} // namespace bf
