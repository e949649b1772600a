/*
 * Turns a line of text and a pixel size into a white texture and keeps it under that pair. Get
 * stamps an entry with the current frame; EndFrame, called once per drawn frame, advances the
 * count and destroys stale textures.
 */
#include "platform/sdl/SdlTextCache.h"

#include "platform/sdl/SdlFonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace bf {

SdlTextCache::~SdlTextCache() {
    for (auto& [key, entry] : lines_) {
        SDL_DestroyTexture(entry.line.texture);
    }
}

SdlTextCache::Line SdlTextCache::Get(const std::string& text, int pixels) {
    if (text.empty() || pixels <= 0) {
        return {};
    }
    auto key = std::make_pair(pixels, text);
    const auto found = lines_.find(key);
    if (found != lines_.end()) {
        found->second.lastFrame = frame_;
        return found->second.line;
    }
    Line line;
    if (SDL_Surface* surface =
            TTF_RenderUTF8_Blended(fonts_.AtSize(pixels), text.c_str(), {255, 255, 255, 255})) {
        line.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        line.width = surface->w;
        line.height = surface->h;
        SDL_FreeSurface(surface);
        ++renderings_;
    }
    // A failed rendering is stored too, so it isn't retried while the line keeps being asked for.
    lines_.emplace(std::move(key), Entry{line, frame_});
    return line;
}

void SdlTextCache::EndFrame() {
    ++frame_;
    for (auto it = lines_.begin(); it != lines_.end();) {
        // A line last asked for in frame 10 goes when frame 130 ends: 131 - 10 = 121.
        if (frame_ - it->second.lastFrame > KeepFrames) {
            SDL_DestroyTexture(it->second.line.texture);
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace bf
