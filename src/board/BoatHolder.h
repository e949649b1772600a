#pragma once

#include "common/Boat.h"
#include "platform/Component.h"

#include <memory>

namespace bf {

// Makes a ship display object carry its Boat record; the record is shared with whoever else
// holds it (the board's fleet list, the ship's drag handler).
class BoatHolder : public Component {
public:
    // Carries a new record with these values.
    explicit BoatHolder(Boat values = {}) : boat(std::make_shared<Boat>(values)) {}
    // Carries an existing record.
    explicit BoatHolder(std::shared_ptr<Boat> record) : boat(std::move(record)) {}

    std::shared_ptr<Boat> boat;

    // The record carried by a display object; throws when it carries none.
    static Boat& RecordOf(const GameObject& ship);

    // The object at or below the given one whose holder carries this very record, or null.
    static GameObject* FindDisplay(const GameObject& root, const Boat& record);
};

} // namespace bf
