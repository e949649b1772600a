/*
 * Measures in whole pixels at the reference size, then scales linearly: 160 pixels at font size
 * 0.5 give 160 * 0.5 / 64 = 1.25 units.
 */
#include "platform/sdl/SdlTextMetrics.h"

#include "platform/sdl/SdlFonts.h"

#include <SDL_ttf.h>

#include <string>

namespace bf {

float SdlTextMetrics::Width(std::string_view text, float fontSize) const {
    if (text.empty()) {
        return 0;
    }
    int width = 0;
    // A string_view need not end in a null, which SDL_ttf expects.
    TTF_SizeUTF8(fonts_.AtSize(ReferencePixels), std::string(text).c_str(), &width, nullptr);
    return static_cast<float>(width) * fontSize / ReferencePixels;
}

float SdlTextMetrics::LineHeight(float fontSize) const {
    const int skip = TTF_FontLineSkip(fonts_.AtSize(ReferencePixels));
    return static_cast<float>(skip) * fontSize / ReferencePixels;
}

} // namespace bf
