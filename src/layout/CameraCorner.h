#pragma once

#include "layout/CornerType.h"
#include "platform/Component.h"

namespace bf {

// Pins its object to a corner or edge of the view (or of the safe area) when created, when first
// activated and, with ConstantUpdate, each time it is shown.
class CameraCorner : public Component {
public:
    // Where to put the object; 0 (the default) leaves it where it is.
    CornerType Corner{};
    // Measure from the safe area's extents instead of the full view's.
    bool SafeArea = false;
    // Place the object again each time it is shown.
    bool ConstantUpdate = false;

    // Moves an object to a corner or edge of the view, keeping its own z (and its x for TOP and BOTTOM).
    void AttachToCorner(GameObject& object, CornerType corner);

protected:
    void OnCreated() override;
    void OnFirstActivation() override;
    void OnShown() override;
};

} // namespace bf
