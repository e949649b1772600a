#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace bf {

class ImageDisplay;

// Shows a percentage by stretching the width of a fill image from its full size.
class BasicProgressbar : public Component {
public:
    // The fill; its width shows the percentage.
    ImageDisplay* FillSprite = nullptr;
    // The fill's full size, taken once.
    Vector2 initialSize;
    // Whether initialSize has been taken.
    bool initialized = false;

    // Shows a fill of percent (limited to 0 ... 100) of the full width; the height stays.
    void SetProgress(int percent);

protected:
    void OnCreated() override;

private:
    void TakeInitialSize();
};

} // namespace bf
