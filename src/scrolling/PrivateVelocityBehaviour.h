#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace bf {

class EasyVelocityDragger;

// The per-frame driver of a velocity dragger: reads touches and the primary mouse button each frame
// and hands them to the dragger, then advances it; advances its sampling each fixed step.
class PrivateVelocityBehaviour : public Component {
public:
    // Tells its dragger that it is gone.
    ~PrivateVelocityBehaviour() override;

    // The dragger driven; null once the dragger is gone.
    EasyVelocityDragger* veloDragUtil = nullptr;
    // Whether input is read and the dragger advanced.
    bool active = false;
    // The primary mouse button was held in the last frame.
    bool wasMousePressed = false;
    // The pointer position last handed on while the button is held.
    Vector2 lastMousePos;

protected:
    void Update() override;
    void FixedUpdate() override;

private:
    void HandleTouches();
    void HandleMouse();
};

} // namespace bf
