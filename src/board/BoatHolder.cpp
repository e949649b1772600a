/*
 * Links ship display objects to boat records in both directions: from an object to its record, and
 * from a record back to its object.
 */
#include "board/BoatHolder.h"

#include "platform/GameObject.h"

#include <stdexcept>

namespace bf {

Boat& BoatHolder::RecordOf(const GameObject& ship) {
    const auto* holder = ship.GetComponent<BoatHolder>();
    if (holder == nullptr || holder->boat == nullptr) {
        throw std::invalid_argument("the object \"" + ship.Name() + "\" carries no boat");
    }
    return *holder->boat;
}

GameObject* BoatHolder::FindDisplay(const GameObject& root, const Boat& record) {
    for (const auto* holder : root.GetComponents<BoatHolder>()) {
        // Compares addresses, not values, so a mini ship with the same size and place is never
        // taken for the large one.
        if (holder->boat.get() == &record) {
            return &holder->Object();
        }
    }
    for (auto* child : root.Children()) {
        if (auto* found = FindDisplay(*child, record)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace bf
