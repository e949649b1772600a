/*
 * Picks the first candidate that is a regular file and keeps one open font per pixel size. The
 * constructor opens size 16 at once, so an unreadable file fails there and not at the first text.
 * SDL_ttf must be running before construction and until after destruction.
 */
#include "platform/sdl/SdlFonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace bf {

SdlFonts::SdlFonts(const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code error;
        // With an error code, a failed lookup returns false instead of throwing, and the search
        // goes on.
        if (!candidate.empty() && std::filesystem::is_regular_file(candidate, error)) {
            path_ = candidate;
            break;
        }
    }
    if (path_.empty()) {
        throw std::runtime_error("Fonts: none of the font files is there");
    }
    if (AtSize(16) == nullptr) {
        throw std::runtime_error("Fonts: cannot open " + path_ + ": " + TTF_GetError());
    }
}

SdlFonts::~SdlFonts() {
    for (auto& [size, font] : sizes_) {
        TTF_CloseFont(font);
    }
}

TTF_Font* SdlFonts::AtSize(int pixels) {
    // Sizes below 1 share one entry: 0 and -3 both become 1.
    pixels = std::max(pixels, 1);
    const auto found = sizes_.find(pixels);
    if (found != sizes_.end()) {
        return found->second;
    }
    TTF_Font* font = TTF_OpenFont(path_.c_str(), pixels);
    if (font != nullptr) {
        // Light hinting keeps widths proportional to the size, so text measured at one size lays
        // out the same at another.
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        // Only an opened font is stored; after a failure the caller gets null and the next call
        // tries again.
        sizes_[pixels] = font;
    }
    return font;
}

std::vector<std::string> SdlFonts::DefaultCandidates(const std::string& assetsDirectory) {
    return {assetsDirectory + "/fonts/DejaVuSans.ttf", assetsDirectory + "/fonts/NotoSans-Regular.ttf",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
}

} // namespace bf
