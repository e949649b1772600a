#include "platform/sdl/SdlFrameLoop.h"

#include "platform/Scene.h"
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>

namespace bf {

SdlFrameLoop::SdlFrameLoop(SdlPlatform& platform, Scene& scene) : platform_(platform), scene_(scene) {
    scene_.SetRenderer(&platform_.renderer);
}

SdlFrameLoop::~SdlFrameLoop() {
    scene_.SetRenderer(nullptr);
}

bool SdlFrameLoop::HandleEvent(const SDL_Event& event) {
    // A controller's buttons come back as key events, read by the next poll.
    if (platform_.gamepad.Handle(event)) {
        return false;
    }
    const bool changed = platform_.input.Handle(event);
    if (event.type == SDL_WINDOWEVENT && platform_.input.WindowChanged()) {
        platform_.UpdateScreen();
        platform_.renderer.Invalidate();
    }
    return changed;
}

bool SdlFrameLoop::TakeEvents(int timeoutMillis) {
    bool changed = false;
    SDL_Event event;
    if (timeoutMillis > 0 && SDL_WaitEventTimeout(&event, timeoutMillis) != 0) {
        changed = HandleEvent(event) || changed;
    }
    while (SDL_PollEvent(&event) != 0) {
        changed = HandleEvent(event) || changed;
    }
    return changed;
}

void SdlFrameLoop::HandleKeys() {
    for (const auto& key : scene_.GetInput().KeyEvents()) {
        if (!key.down) {
            continue;
        }
        const bool altEnter = key.key == Key::Enter && Has(key.modifiers, Modifiers::Alt);
        if ((key.key == Key::F11 || altEnter) && !key.repeat) {
            platform_.window.ToggleFullScreen();
            platform_.UpdateScreen();
            platform_.renderer.Invalidate();
        } else if (onKey) {
            onKey(key);
        }
    }
}

bool SdlFrameLoop::Show() {
    if (!platform_.renderer.Drew()) {
        return false;
    }
    platform_.renderer.Present();
    if (++drawn_ == 1 && onFirstFrame) {
        onFirstFrame();
    }
    return true;
}

bool SdlFrameLoop::Frame(double seconds) {
    TakeEvents(0);
    scene_.Step(std::min(seconds, LongestFrame), platform_.input.NextFrame());
    HandleKeys();
    if (scene_.GetInput().QuitRequested()) {
        stopped_ = true;
    }
    ++frames_;
    return Show();
}

void SdlFrameLoop::Redraw() {
    platform_.renderer.Invalidate();
    platform_.renderer.Draw(scene_.CurrentDrawList(), scene_.MainCamera());
    Show();
}

void SdlFrameLoop::Run() {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const double framePeriod = 1.0 / MaxFramesPerSecond;
    // The first frame is due at once: a frame's length has passed "before" it.
    Uint64 last = SDL_GetPerformanceCounter() - frequency / MaxFramesPerSecond;
    bool moving = true;
    while (!stopped_) {
        if (!moving && !platform_.input.Busy()) {
            // Nothing moved in the last frame: sleep until an event comes or the tick is due.
            TakeEvents(IdleTickMillis);
        } else {
            // At most 60 frames a second: a present that waits for the display has used up most of
            // the period already, and one that does not wait (software, or a driver that ignores
            // vsync) would otherwise run the loop as fast as the processor allows.
            const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
            const int wait = static_cast<int>((framePeriod - elapsed) * 1000);
            if (wait > 0) {
                SDL_Delay(static_cast<Uint32>(wait));
            }
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const double seconds = static_cast<double>(now - last) / frequency;
        last = now;
        moving = Frame(seconds);
    }
}

} // namespace bf
