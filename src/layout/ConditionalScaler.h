#pragma once

#include "layout/AspectType.h"
#include "platform/Component.h"

namespace bf {

// When created, scales its object uniformly to Scale if the camera's aspect lies strictly beyond
// AspectVaue on the side that Type names; otherwise leaves it.
class ConditionalScaler : public Component {
public:
    // Which side of the threshold triggers the scale.
    AspectType Type = AspectType::OnAspectGreaterThan;
    // The threshold aspect (width ÷ height).
    float AspectVaue = 0;
    // The scale set on all three axes when triggered.
    float Scale = 1;

protected:
    void OnCreated() override;
};

} // namespace bf
