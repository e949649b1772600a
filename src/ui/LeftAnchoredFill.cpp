#include "ui/LeftAnchoredFill.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"

namespace bf {

void LeftAnchoredFill::Update() {
    if (fill == nullptr) {
        return;
    }
    auto position = fill->Object().LocalPosition();
    const float x = fullX - (fullWidth - fill->Size().x) / 2;
    // Only a change moves the object, so a still bar does not make the scene's queries stale.
    if (position.x != x) {
        position.x = x;
        fill->Object().SetLocalPosition(position);
    }
}

} // namespace bf
