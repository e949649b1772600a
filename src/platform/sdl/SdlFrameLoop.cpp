#include "platform/sdl/SdlFrameLoop.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <tuple>

namespace bf {

std::vector<const Display*> SdlFrameLoop::DisplaysInDrawOrder(Scene& scene) {
    struct Entry {
        const Display* display;
        int order;
        float z;
        std::size_t index;
    };
    std::vector<Entry> entries;
    const auto& components = scene.ComponentsInOrder();
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (const auto* display = dynamic_cast<const Display*>(components[i]);
            display != nullptr && display->IsActiveAndEnabled()) {
            const auto& object = display->Object();
            entries.push_back({display, object.DrawOrder(), object.Position().z, i});
        }
    }
    // Back to front: the lowest draw order first; among equals the farthest (largest z); among
    // those, scene order. The shape queries pick the top-most by the same rule.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tuple(a.order, -a.z, a.index) < std::tuple(b.order, -b.z, b.index);
    });
    std::vector<const Display*> displays;
    displays.reserve(entries.size());
    for (const auto& entry : entries) {
        displays.push_back(entry.display);
    }
    return displays;
}

bool SdlFrameLoop::HandleEvent(const SDL_Event& event) {
    const bool changed = platform_.input.Handle(event);
    if (event.type == SDL_WINDOWEVENT && platform_.input.WindowChanged()) {
        platform_.UpdateScreen();
        forceDraw_ = true;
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
    for (const auto& key : platform_.input.KeysPressed()) {
        const bool altEnter = key.sym == SDLK_RETURN && (key.mod & KMOD_ALT) != 0;
        if (key.sym == SDLK_F11 || altEnter) {
            platform_.window.ToggleFullScreen();
            platform_.UpdateScreen();
            forceDraw_ = true;
        } else if (onKey) {
            onKey(key);
        }
    }
}

bool SdlFrameLoop::Draw(bool force) {
    auto commands = platform_.renderer.Commands(scene_, DisplaysInDrawOrder(scene_));
    if (!platform_.renderer.Draw(std::move(commands), force)) {
        return false;
    }
    platform_.renderer.Present();
    ++drawn_;
    return true;
}

bool SdlFrameLoop::Frame(double seconds) {
    TakeEvents(0);
    scene_.Step(std::min(seconds, LongestFrame), platform_.input.NextFrame());
    HandleKeys();
    if (platform_.input.QuitRequested()) {
        stopped_ = true;
    }
    ++frames_;
    const bool force = forceDraw_;
    forceDraw_ = false;
    return Draw(force);
}

void SdlFrameLoop::Redraw() {
    Draw(true);
}

void SdlFrameLoop::Run() {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const double framePeriod = 1.0 / MaxFramesPerSecond;
    Uint64 last = SDL_GetPerformanceCounter();
    bool moving = true;
    while (!stopped_) {
        if (!moving && !platform_.input.Busy()) {
            // Nothing moved in the last frame: sleep until an event comes or the tick is due.
            TakeEvents(IdleTickMillis);
        } else if (!platform_.window.VSync()) {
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
