#include "platform/Input.h"

namespace bf {

void Input::BeginFrame(const InputFrame& frame) {
    wasHeld_ = mouseHeld_;
    touches_ = frame.touches;
    mouseHeld_ = frame.mouseHeld;
    mousePosition_ = frame.mousePosition;
    if (mobile_ && !touches_.empty()) {
        mouseHeld_ = true;
        mousePosition_ = touches_.front().position;
    }
}

} // namespace bf
