#include "platform/sdl/SdlUrlOpener.h"

#include <SDL.h>

namespace bf {

bool SdlUrlOpener::Launch(const std::string& url) {
    // SDL 2.26 answers 0 once the handler has started, whether or not it then opens the address.
    return SDL_OpenURL(url.c_str()) == 0;
}

} // namespace bf
