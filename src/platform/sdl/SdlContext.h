#pragma once

#include <string>

namespace bf {

class Log;

// SDL's video, event, font and image subsystems for the life of this object. Audio is started by
// the audio device, which may fall back to the silent driver.
class SdlContext {
public:
    // Throws std::runtime_error with SDL's message when video cannot start.
    SdlContext();
    ~SdlContext();
    SdlContext(const SdlContext&) = delete;
    SdlContext& operator=(const SdlContext&) = delete;

    // The video driver in use ("x11", "wayland", "dummy", ...).
    static std::string VideoDriver();
};

} // namespace bf
