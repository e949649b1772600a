#pragma once

#include "platform/Keys.h"

#include <SDL_events.h>

#include <cstdint>
#include <functional>

namespace bf {

class Scene;
class SdlPlatform;

// The desktop's frame loop: events in, one scene frame, the displays drawn and shown. While the
// picture changes or a pointer is held it runs at most 60 frames a second (fewer when presenting
// waits for a slower display); when a frame draws the same as the last one, the loop sleeps in SDL's event
// wait, waking for the next event or a slow tick that keeps timers and the network going.
class SdlFrameLoop {
public:
    // Sets the platform's renderer as the scene's; the loop must be dropped before either.
    SdlFrameLoop(SdlPlatform& platform, Scene& scene);
    ~SdlFrameLoop();
    SdlFrameLoop(const SdlFrameLoop&) = delete;
    SdlFrameLoop& operator=(const SdlFrameLoop&) = delete;

    // Handles keys pressed that no edited field took, after the frame (F11 and Alt+Enter toggle
    // full screen first).
    std::function<void(const KeyEvent&)> onKey;

    // Called once, when the first frame has been shown (for start-up measurements).
    std::function<void()> onFirstFrame;

    // Runs frames until the window is closed or Stop is called.
    void Run();
    void Stop() { stopped_ = true; }

    // Runs one frame of the given length with the events waiting now, and draws it; returns whether
    // the picture changed. Tests and screenshots step with this.
    bool Frame(double seconds);

    // Draws the scene as it is now (forced) without running a frame.
    void Redraw();

    // Frames a second at most while something moves.
    static constexpr int MaxFramesPerSecond = 60;
    // The longest sleep when nothing moves, in milliseconds.
    static constexpr int IdleTickMillis = 50;
    // A frame never lasts longer than this for the game (after a suspend, or a stall).
    static constexpr double LongestFrame = 0.25;

    std::int64_t FramesRun() const { return frames_; }
    std::int64_t FramesDrawn() const { return drawn_; }

private:
    // Takes the events waiting, or waits up to the timeout for one; returns whether any changed
    // what the game sees.
    bool TakeEvents(int timeoutMillis);
    bool HandleEvent(const SDL_Event& event);
    void HandleKeys();
    bool Show();

    SdlPlatform& platform_;
    Scene& scene_;
    bool stopped_ = false;
    std::int64_t frames_ = 0;
    std::int64_t drawn_ = 0;
};

} // namespace bf
