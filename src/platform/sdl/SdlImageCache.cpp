#include "platform/sdl/SdlImageCache.h"

#include "platform/Log.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace bf {

namespace {

bool IsVector(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

} // namespace

SdlImageCache::SdlImageCache(SDL_Renderer* renderer, Log& log, Resolver resolver)
    : renderer_(renderer), log_(log), resolver_(std::move(resolver)) {}

SdlImageCache::~SdlImageCache() {
    for (auto& [key, texture] : textures_) {
        SDL_DestroyTexture(texture);
    }
}

SDL_Texture* SdlImageCache::Get(const std::string& name, int pixels) {
    if (missing_.contains(name)) {
        return nullptr;
    }
    const std::string path = resolver_ ? resolver_(name) : std::string();
    if (path.empty()) {
        // The resolver has said so in the log.
        missing_.insert(name);
        return nullptr;
    }
    // Bitmaps have one size; vector images one per size step.
    const int size = IsVector(path) ? std::max(SizeStep, (pixels + SizeStep - 1) / SizeStep * SizeStep) : 0;
    const auto key = std::make_pair(name, size);
    if (const auto found = textures_.find(key); found != textures_.end()) {
        return found->second;
    }
    SDL_Texture* texture = Load(path, size);
    if (texture == nullptr) {
        missing_.insert(name);
        log_.Write("Images: cannot load " + path + ": " + IMG_GetError() + "; drawing a placeholder");
        return nullptr;
    }
    textures_[key] = texture;
    return texture;
}

SDL_Texture* SdlImageCache::Load(const std::string& path, int pixels) {
    SDL_Surface* surface = nullptr;
    if (pixels > 0) {
        if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
            surface = IMG_LoadSizedSVG_RW(file, pixels, pixels);
            SDL_RWclose(file);
        }
    } else {
        surface = IMG_Load(path.c_str());
    }
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return texture;
}

} // namespace bf
