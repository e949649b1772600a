#include "platform/sdl/SdlInput.h"

#include "platform/sdl/SdlKeyboard.h"

#include <algorithm>

namespace bf {

void SdlInput::SetGeometry(int pixelWidth, int pixelHeight, float pixelScale) {
    pixelWidth_ = std::max(pixelWidth, 1);
    pixelHeight_ = std::max(pixelHeight, 1);
    pixelScale_ = pixelScale > 0 ? pixelScale : 1;
}

Vector2 SdlInput::ToScene(float windowX, float windowY) const {
    return {windowX * pixelScale_, static_cast<float>(pixelHeight_) - windowY * pixelScale_};
}

Vector2 SdlInput::FingerToScene(float x, float y) const {
    return {x * static_cast<float>(pixelWidth_), (1 - y) * static_cast<float>(pixelHeight_)};
}

SdlInput::Finger* SdlInput::FindFinger(SDL_FingerID id) {
    const auto found = std::find_if(fingers_.begin(), fingers_.end(),
                                    [&](const Finger& f) { return f.id == id && !f.ended; });
    return found != fingers_.end() ? &*found : nullptr;
}

bool SdlInput::Handle(const SDL_Event& event) {
    if (frameTaken_) {
        keys_.clear();
        wheel_ = 0;
        windowChanged_ = false;
        frameTaken_ = false;
    }
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
            windowChanged_ = true;
            return true;
        }
        return false;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        mouse_ = ToScene(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            return false;
        }
        mouse_ = ToScene(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            mouseHeld_ = true;
            releasePending_ = false;
            pressedThisFrame_ = true;
        } else if (pressedThisFrame_) {
            releasePending_ = true;
        } else {
            mouseHeld_ = false;
        }
        return true;
    case SDL_MOUSEWHEEL:
        wheel_ += event.wheel.preciseY;
        return true;
    case SDL_FINGERDOWN: {
        Finger finger;
        finger.id = event.tfinger.fingerId;
        finger.fingerId = nextFinger_++;
        finger.position = FingerToScene(event.tfinger.x, event.tfinger.y);
        fingers_.push_back(finger);
        return true;
    }
    case SDL_FINGERMOTION:
        if (auto* finger = FindFinger(event.tfinger.fingerId)) {
            finger->position = FingerToScene(event.tfinger.x, event.tfinger.y);
            finger->moved = true;
        }
        return true;
    case SDL_FINGERUP:
        if (auto* finger = FindFinger(event.tfinger.fingerId)) {
            finger->position = FingerToScene(event.tfinger.x, event.tfinger.y);
            finger->ended = true;
        }
        return true;
    case SDL_TEXTINPUT:
        keyboard_.Type(event.text.text);
        return true;
    case SDL_KEYDOWN:
        HandleKey(event.key);
        return true;
    default:
        return false;
    }
}

void SdlInput::HandleKey(const SDL_KeyboardEvent& key) {
    if (keyboard_.Editing()) {
        switch (key.keysym.sym) {
        case SDLK_BACKSPACE:
            keyboard_.Erase();
            return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_ESCAPE:
        case SDLK_TAB:
            keyboard_.Finish();
            return;
        default:
            // Letters arrive as text input; other keys do nothing while a field is edited.
            return;
        }
    }
    keys_.push_back(key.keysym);
}

InputFrame SdlInput::NextFrame() {
    if (frameTaken_) {
        keys_.clear();
        wheel_ = 0;
        windowChanged_ = false;
    }
    frameTaken_ = true;
    InputFrame frame;
    // Fingers shown as ended in the last frame go now.
    std::erase_if(fingers_, [](const Finger& f) { return f.endReported; });
    for (auto& finger : fingers_) {
        Touch touch;
        touch.fingerId = finger.fingerId;
        touch.position = finger.position;
        if (!finger.reported) {
            // A finger shows as began first, even when it lifted within the same frame.
            touch.phase = TouchPhase::Began;
            finger.reported = true;
        } else if (finger.ended) {
            touch.phase = TouchPhase::Ended;
            finger.endReported = true;
        } else {
            touch.phase = finger.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        finger.moved = false;
        frame.touches.push_back(touch);
    }
    frame.mouseHeld = mouseHeld_;
    frame.mousePosition = mouse_;
    if (releasePending_) {
        mouseHeld_ = false;
        releasePending_ = false;
    }
    pressedThisFrame_ = false;
    // The first finger also works as the mouse, for components that follow the mouse alone.
    if (!frame.touches.empty()) {
        frame.mouseHeld = true;
        frame.mousePosition = frame.touches.front().position;
    }
    if (fingers_.empty()) {
        nextFinger_ = 0;
    }
    return frame;
}

bool SdlInput::Busy() const {
    return mouseHeld_ || !fingers_.empty();
}

} // namespace bf
