#pragma once

#include "layout/MinMaxType.h"
#include "platform/Component.h"

namespace bf {

// When first activated (after an optional delay), moves its object inward so that it stands at
// least StaticValue world units inside one edge of the full view.
class MinMaxStaticHelper : public Component {
public:
    // The edge to keep away from; Undefined (the default) does nothing.
    MinMaxType StaticType = MinMaxType::Undefined;
    // The least distance from that edge, in world units.
    float StaticValue = 0;
    // Seconds to wait before checking; 0 checks at once.
    float Delay = 0;

    // Moves the object inward if it is closer than StaticValue to its edge.
    void DoCheck();

protected:
    void OnFirstActivation() override;

private:
    Routine<> CheckAfter(float seconds);
};

} // namespace bf
