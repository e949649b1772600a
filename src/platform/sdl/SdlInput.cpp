/*
 * Collects SDL events between frames and turns them into one snapshot per frame. Handle updates
 * the state as events arrive, and NextFrame copies it out and then moves mouse releases and touch
 * phases one step on. Keys, text, wheel and the quit and window flags are cleared lazily, by the
 * first Handle or NextFrame after a snapshot, so the quit and window flags can still be read once
 * the frame was taken. While a text field is edited, key presses go to the keyboard object instead
 * of the frame.
 */
#include "platform/sdl/SdlInput.h"

#include "platform/sdl/SdlKeyboard.h"

#include <algorithm>

namespace bf {

// The lower limits keep a degenerate size or scale from collapsing every position to zero.
void SdlInput::SetGeometry(int pixelWidth, int pixelHeight, float pixelScale) {
    pixelWidth_ = std::max(pixelWidth, 1);
    pixelHeight_ = std::max(pixelHeight, 1);
    pixelScale_ = pixelScale > 0 ? pixelScale : 1;
}

// Window coordinates run downwards and the scene's run upwards. At scale 2 and a drawable height
// of 1200, the window point (100, 50) becomes (200, 1100).
Vector2 SdlInput::ToScene(float windowX, float windowY) const {
    return {windowX * pixelScale_, static_cast<float>(pixelHeight_) - windowY * pixelScale_};
}

// SDL gives finger positions as fractions of the window, so the window scale plays no part: (0.25,
// 0.25) in 800 by 600 becomes (200, 450).
Vector2 SdlInput::FingerToScene(float x, float y) const {
    return {x * static_cast<float>(pixelWidth_), (1 - y) * static_cast<float>(pixelHeight_)};
}

// Ended fingers stay in the list until their end has been shown. Skipping them keeps a new touch
// that reuses the same SDL id from moving the old one.
SdlInput::Finger* SdlInput::FindFinger(SDL_FingerID id) {
    const auto found = std::find_if(fingers_.begin(), fingers_.end(),
                                    [&](const Finger& f) { return f.id == id && !f.ended; });
    return found != fingers_.end() ? &*found : nullptr;
}

void SdlInput::StartFrameLists() {
    if (frameTaken_) {
        keys_.clear();
        text_.clear();
        wheel_ = {};
        quit_ = false;
        windowChanged_ = false;
        frameTaken_ = false;
    }
}

Key SdlInput::KeyOf(SDL_Keycode key) {
    // Arrows, paging and function keys have SDL codes far above 127, so they need cases of their
    // own, while Enter, Escape and the like fall through to the character codes below.
    switch (key) {
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_F11:
        return Key::F11;
    case SDLK_AC_BACK:
        return Key::Escape;
    case SDLK_APPLICATION:
    case SDLK_MENU:
        return Key::Menu;
    default:
        // SDL names the keys that type a character (and Backspace, Tab, Enter, Escape, Delete) by
        // their character's code, as the engine does.
        return key > 0 && key < 128 ? CharacterKey(static_cast<char>(key)) : Key::Unknown;
    }
}

Modifiers SdlInput::ModifiersOf(Uint16 modifiers) {
    Modifiers result = Modifiers::None;
    if ((modifiers & KMOD_SHIFT) != 0) {
        result = result | Modifiers::Shift;
    }
    if ((modifiers & KMOD_CTRL) != 0) {
        result = result | Modifiers::Control;
    }
    if ((modifiers & KMOD_ALT) != 0) {
        result = result | Modifiers::Alt;
    }
    if ((modifiers & KMOD_GUI) != 0) {
        result = result | Modifiers::Super;
    }
    return result;
}

bool SdlInput::Handle(const SDL_Event& event) {
    // This has to come before the event is stored, or the clearing would wipe out the new frame's
    // first event.
    StartFrameLists();
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_ENTER || event.window.event == SDL_WINDOWEVENT_LEAVE) {
            mouseInside_ = event.window.event == SDL_WINDOWEVENT_ENTER;
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
            windowChanged_ = true;
            return true;
        }
        return false;
    case SDL_MOUSEMOTION:
        // SDL also reports touches as made-up mouse events. They are skipped because NextFrame
        // already lets the first finger act as the mouse.
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        mouse_ = ToScene(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        mouseInside_ = true;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        if (event.button.button == SDL_BUTTON_RIGHT) {
            // Only the press counts: a right click acts at once, nothing is held or dragged.
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                secondaryClick_ = true;
                secondaryClickPosition_ =
                    ToScene(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            }
            return true;
        }
        if (event.button.button != SDL_BUTTON_LEFT) {
            return false;
        }
        mouse_ = ToScene(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        mouseInside_ = true;
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            mouseHeld_ = true;
            // A new press cancels a release still waiting, so press, release and press within one
            // frame leave the button held.
            releasePending_ = false;
            pressedThisFrame_ = true;
        } else if (pressedThisFrame_) {
            // The press has not been shown to a frame yet, so mouseHeld_ stays true and NextFrame
            // drops it after its snapshot.
            releasePending_ = true;
        } else {
            mouseHeld_ = false;
        }
        return true;
    case SDL_MOUSEWHEEL: {
        // Flipped marks a system with reversed scrolling; the factor undoes it. Several wheel
        // events in one frame add up.
        const float direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        wheel_ = wheel_ + Vector2{event.wheel.preciseX, event.wheel.preciseY} * direction;
        return true;
    }
    case SDL_FINGERDOWN: {
        Finger finger;
        finger.id = event.tfinger.fingerId;
        // The frame carries this small running number rather than SDL's own id.
        finger.fingerId = nextFinger_++;
        finger.position = FingerToScene(event.tfinger.x, event.tfinger.y);
        fingers_.push_back(finger);
        return true;
    }
    case SDL_FINGERMOTION:
        // Motion of a finger that is not in the list is ignored, but the event still counts as
        // taken.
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
        text_ += event.text.text;
        keyboard_.Type(event.text.text);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event.key);
        return true;
    default:
        return false;
    }
}

// Only presses are held back while a field is edited; a release passes on into keys_ either way.
void SdlInput::HandleKey(const SDL_KeyboardEvent& key) {
    const bool down = key.type == SDL_KEYDOWN;
    if (down && keyboard_.Editing()) {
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
    const Key named = KeyOf(key.keysym.sym);
    if (named != Key::Unknown) {
        keys_.push_back({named, ModifiersOf(key.keysym.mod), down, key.repeat != 0});
    }
}

InputFrame SdlInput::NextFrame() {
    StartFrameLists();
    // Set after the clearing above, so that the next event or call starts new lists.
    frameTaken_ = true;
    InputFrame frame;
    frame.keys = keys_;
    frame.text = text_;
    frame.wheel = wheel_;
    frame.quit = quit_;
    // Fingers shown as ended in the last frame go now.
    std::erase_if(fingers_, [](const Finger& f) { return f.endReported; });
    // A finger that goes down and up between two calls shows as Began in the first frame and Ended
    // in the second, and leaves the list at the start of the third.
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
        // Cleared for each finger, so one that holds still shows as Stationary in the next frame.
        finger.moved = false;
        frame.touches.push_back(touch);
    }
    frame.mouseHeld = mouseHeld_;
    frame.mousePosition = mouse_;
    frame.secondaryClick = secondaryClick_;
    frame.secondaryClickPosition = secondaryClickPosition_;
    // StartFrameLists does not reset this flag, so it is cleared here once it has been copied.
    secondaryClick_ = false;
    frame.mouseInside = mouseInside_;
    // Runs after the copy into the frame, so the short click shows as held now and as released
    // next time.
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
    // Numbers start again only when no finger is left, so two fingers that are down together never
    // share one.
    if (fingers_.empty()) {
        nextFinger_ = 0;
    }
    return frame;
}

// A lifted finger still counts until NextFrame removes it, and a mouse release still waiting
// counts as held, so the frames that show these endings are still asked for.
bool SdlInput::Busy() const {
    return mouseHeld_ || !fingers_.empty();
}

} // namespace bf
