#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace bf {

// Shakes the object it is on from side to side for a moment and puts it back where it stood: the
// look of a bell that rings or a portrait that calls out. A shake asked for while one runs starts
// again from the same rest position.
class ShakeEffect : public Component {
public:
    // How long a shake lasts, in seconds.
    double duration = 0.6;
    // Offset of each swing along x, in scene units.
    float amount = 0.12f;
    // Length of one swing, in seconds.
    double swingSeconds = 0.05;

    void Shake();
    bool IsShaking() const { return RoutineCount() > 0; }

protected:
    // A hidden object's shake ends where its routine stood: it stands at rest again when shown.
    void OnHidden() override;

private:
    Routine<> Swing();

    Vector3 rest_{};
    bool resting_ = true;
};

} // namespace bf
