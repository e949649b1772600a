#include "platform/sdl/SdlClipboard.h"

#include <SDL.h>

namespace bf {

std::string SdlClipboard::Text() const {
    // SDL answers an empty string (never null) when the clipboard holds no text or cannot be read.
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

} // namespace bf
