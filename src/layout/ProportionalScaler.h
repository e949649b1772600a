#pragma once

#include "platform/Component.h"

namespace bf {

class GameObject;

// When created, scales its object (x and y) between minScale and maxScale in proportion to where
// the camera's aspect lies between minAspect and maxAspect, and optionally moves it between two
// marker positions the same way.
class ProportionalScaler : public Component {
public:
    // Aspect at and above which maxScale applies (minScale with ReverseLogic).
    float maxAspect = 1.536f;
    // Aspect at and below which minScale applies (maxScale with ReverseLogic).
    float minAspect = 1.33f;
    float minScale = 0.8f;
    float maxScale = 1;
    // Log the aspect, the scale and the ratio.
    bool Debug = false;
    // Swap the ends: the narrowest screens get maxScale and maxPosition.
    bool ReverseLogic = false;
    // Also move the object between the positions of minPosition and maxPosition.
    bool AdjustPositionAlso = false;
    // Markers whose positions go with minAspect and maxAspect.
    GameObject* minPosition = nullptr;
    GameObject* maxPosition = nullptr;

protected:
    void OnCreated() override;

private:
    void MoveTo(const GameObject* marker);
    void MoveBetween(float ratio);
    bool HasMarkers();
};

} // namespace bf
