#pragma once

#include "platform/Component.h"

namespace bf {

class ImageDisplay;

// Keeps a bar's fill standing on the bar's left edge while its width changes: an image is drawn
// centred on its object, so without this a fill that a progress bar narrows would shrink towards
// the bar's middle. Placed once per frame, from the fill's width of that frame.
class LeftAnchoredFill : public Component {
public:
    // The fill whose width a progress bar sets, set up by the scene.
    ImageDisplay* fill = nullptr;
    // The fill's width when full, and its object's local x then.
    float fullWidth = 0;
    float fullX = 0;

protected:
    void Update() override;
};

} // namespace bf
