#pragma once

#include "platform/AdsSdk.h"
#include "platform/Configuration.h"
#include "platform/Random.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "platform/headless/MemorySettingsStore.h"
#include "platform/headless/RecordingLog.h"
#include "platform/headless/RecordingUrlOpener.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>

namespace bf::test {

// The SDL platform in a hidden window on SDL's dummy video and audio drivers (unless the
// environment names others), with in-memory stores and a recording log.
class SdlTestPlatform {
public:
    explicit SdlTestPlatform(int width = 540, int height = 960, SdlAudioDevice::ClipSource clips = {}) {
        SdlPlatform::Options options;
        options.window.width = width;
        options.window.height = height;
        options.window.visible = false;
        options.clips = std::move(clips);
        sdl = std::make_unique<SdlPlatform>(context, options,
                                            SdlPlatform::Shared{log, random, urlOpener, ads, configuration,
                                                                settings, credentials, socialSignIn});
    }

    // Started first and stopped last (the variables below are set by then).
    struct Drivers {
        Drivers() {
            setenv("SDL_VIDEODRIVER", "dummy", 0);
            setenv("SDL_AUDIODRIVER", "dummy", 0);
        }
    } drivers;
    SdlContext context;
    RecordingLog log;
    Random random{12345};
    RecordingUrlOpener urlOpener{log};
    NullAdsSdk ads;
    Configuration configuration = Configuration::Defaults();
    MemorySettingsStore settings;
    MemoryCredentialStore credentials;
    ScriptedSocialSignIn socialSignIn;
    std::unique_ptr<SdlPlatform> sdl;

    Platform& Services() { return sdl->Services(); }
};

// The colour of one pixel of a surface of 32-bit RGBA pixels (x from the left, y from the top).
inline SDL_Color PixelAt(SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    const Uint8* pixel = row + x * 4;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Frees a surface at the end of a scope.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Pushes an SDL event into the queue, as the window system would.
inline void Push(SDL_Event event) {
    SDL_PushEvent(&event);
}

} // namespace bf::test
