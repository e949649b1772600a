/*
 * Sizes a fill image as a share of its full width, which is measured once before the first resize
 * so that repeated calls don't compound.
 */
#include "ui/BasicProgressbar.h"

#include "platform/Displays.h"

#include <algorithm>

namespace bf {

void BasicProgressbar::OnCreated() {
    TakeInitialSize();
}

void BasicProgressbar::TakeInitialSize() {
    if (initialized || FillSprite == nullptr) {
        return;
    }
    initialSize = FillSprite->Size();
    initialized = true;
}

void BasicProgressbar::SetProgress(int percent) {
    TakeInitialSize();
    if (FillSprite == nullptr) {
        return;
    }
    percent = std::clamp(percent, 0, 100);
    // With a full width of 200, 25 percent gives 50.
    const float width = static_cast<float>(percent) / 100.0f * initialSize.x;
    FillSprite->SetSize({width, FillSprite->Size().y});
}

} // namespace bf
