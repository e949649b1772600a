/*
 * Loads images on demand and hands out textures ready to be copied, with size, quarter turns and,
 * for large vector images, the tint already in the pixels. Get asks Find for the untinted entry,
 * which resolves the name and calls Load on a first use, then looks up or bakes a tinted copy from
 * the pixels that entry kept. Both maps stamp their entries with the current frame number, and
 * EndFrame advances it and frees what has gone undrawn too long. It must therefore run once per
 * frame, after the drawing, because it can free textures and spans that Get returned.
 */
#include "platform/sdl/SdlImageCache.h"

#include "platform/Log.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace bf {

namespace {

// The match is case-sensitive and needs something before the extension: "a.svg" is a vector image,
// while "a.SVG" and a bare ".svg" are not.
bool IsVector(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

} // namespace

SdlImageCache::SdlImageCache(SDL_Renderer* renderer, Log& log, Resolver resolver)
    : renderer_(renderer), log_(log), resolver_(std::move(resolver)) {}

// The textures belong to the renderer, so the cache has to be destroyed before the renderer is.
SdlImageCache::~SdlImageCache() {
    for (auto& [key, entry] : textures_) {
        Free(entry);
    }
    for (auto& [key, entry] : tinted_) {
        Free(entry);
    }
}

// Tinted entries carry no pixels, which is fine here because SDL_FreeSurface ignores null. The
// entry's pointers are left dangling, so callers drop the entry right after.
void SdlImageCache::Free(Entry& entry) {
    SDL_DestroyTexture(entry.texture);
    SDL_FreeSurface(entry.pixels);
}

SdlImageCache::Image SdlImageCache::Get(const std::string& name, int width, int height, SDL_Color tint,
                                        int quarterTurns) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 3
    // and 5 becomes 1.
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    Entry* entry = Find(name, width, height, quarterTurns);
    if (entry == nullptr) {
        return {};
    }
    const bool plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    // This points into the map's entry. Map nodes do not move on insertion, so it holds until
    // EndFrame evicts the entry.
    const auto* spans = entry->spans.empty() ? nullptr : &entry->spans;
    // Without kept pixels there is nothing to bake from, so the caller gets the plain texture and
    // has to apply the tint itself.
    if (plain || entry->pixels == nullptr) {
        return {entry->texture, false, spans};
    }
    // Rounds down to a multiple of 8, so 200 to 207 all share one baked copy. 255 is kept as it
    // is, since 248 would slightly darken or fade a channel that should be untouched.
    const auto step = [](Uint8 value) {
        return value == 255 ? Uint8{255} : static_cast<Uint8>(value / 8 * 8);
    };
    const SDL_Color rounded{step(tint.r), step(tint.g), step(tint.b), step(tint.a)};
    const std::uint32_t packed = static_cast<std::uint32_t>(rounded.r) << 24 |
                                 static_cast<std::uint32_t>(rounded.g) << 16 |
                                 static_cast<std::uint32_t>(rounded.b) << 8 | rounded.a;
    const auto key = std::make_tuple(name, width, height, quarterTurns, packed);
    if (const auto found = tinted_.find(key); found != tinted_.end()) {
        found->second.lastFrame = frame_;
        return {found->second.texture, true, spans};
    }
    SDL_Texture* baked = Bake(entry->pixels, rounded);
    // A failed bake is not remembered: this draw falls back to tinting by the caller, and the next
    // one tries again.
    if (baked == nullptr) {
        return {entry->texture, false, spans};
    }
    // A tint scales the opacity, so the clear pixels stay clear: the spans hold for the baked copy.
    tinted_[key] = {baked, nullptr, frame_, false, {}};
    return {baked, true, spans};
}

SdlImageCache::Entry* SdlImageCache::Find(const std::string& name, int width, int height, int quarterTurns) {
    // A name lands here when it has no file or fails to load, and it stays for the cache's
    // lifetime, at every size and turn. This also keeps the log to one line per name.
    if (missing_.contains(name)) {
        return nullptr;
    }
    auto path = paths_.find(name);
    if (path == paths_.end()) {
        const std::string file = resolver_ ? resolver_(name) : std::string();
        if (file.empty()) {
            // The resolver has said so in the log.
            missing_.insert(name);
            return nullptr;
        }
        path = paths_.emplace(name, file).first;
    }
    // Bitmaps have one size; vector images one per size drawn.
    const bool vector = IsVector(path->second);
    // A width of 0 marks a bitmap: it gives all requested sizes the same key, and Load picks its
    // loader by it. Clamping vector sizes to at least 1 keeps them clear of that mark.
    width = vector ? std::clamp(width, 1, LargestSide) : 0;
    height = vector ? std::clamp(height, 1, LargestSide) : 0;
    const auto key = std::make_tuple(name, width, height, quarterTurns);
    if (const auto found = textures_.find(key); found != textures_.end()) {
        found->second.lastFrame = frame_;
        return &found->second;
    }
    Entry loaded = Load(path->second, width, height, quarterTurns);
    if (loaded.texture == nullptr) {
        missing_.insert(name);
        log_.Write("Images: cannot load " + path->second + ": " + IMG_GetError() + "; drawing a placeholder");
        return nullptr;
    }
    loaded.lastFrame = frame_;
    // Only vector entries can be evicted, as they pile up with each size drawn.
    loaded.keep = !vector;
    return &(textures_[key] = loaded);
}

void SdlImageCache::EndFrame() {
    ++frame_;
    const auto evict = [this](auto& entries, std::uint64_t keepFrames) {
        for (auto it = entries.begin(); it != entries.end();) {
            // An entry last drawn in frame 10 with 120 frames to keep goes when the counter
            // reaches 131, after 120 full frames without a draw.
            if (!it->second.keep && frame_ - it->second.lastFrame > keepFrames) {
                Free(it->second);
                // Erasing invalidates the iterator, so the loop goes on from the one that erase
                // returns.
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    };
    evict(textures_, KeepFrames);
    evict(tinted_, KeepTintFrames);
}

// Returns an entry without a texture on failure, which Find takes as the sign to give up on the
// name.
SdlImageCache::Entry SdlImageCache::Load(const std::string& path, int width, int height, int quarterTurns) {
    SDL_Surface* surface = nullptr;
    if (width > 0) {
        if (SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb")) {
            surface = IMG_LoadSizedSVG_RW(file, width, height);
            // IMG_LoadSizedSVG_RW leaves the stream open, so it is closed here whether or not the
            // image loaded.
            SDL_RWclose(file);
        }
    } else {
        surface = IMG_Load(path.c_str());
    }
    if (surface == nullptr) {
        return {};
    }
    // The turn comes before the texture, the kept pixels and the spans are made, so all three
    // agree on the turned layout.
    if (quarterTurns != 0) {
        SDL_Surface* turned = Turned(surface, quarterTurns);
        SDL_FreeSurface(surface);
        surface = turned;
        if (surface == nullptr) {
            return {};
        }
    }
    Entry entry;
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (entry.texture != nullptr) {
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    }
    // 256 by 256 just qualifies, while 300 by 200 (60000 pixels) does not. The clamp in Find keeps
    // the product within an int: 4096 times 4096 is about 16.8 million.
    if (width > 0 && width * height >= BakedArea) {
        entry.pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (entry.pixels != nullptr) {
            entry.spans = Spans(entry.pixels);
        }
    }
    SDL_FreeSurface(surface);
    return entry;
}

SDL_Surface* SdlImageCache::Turned(SDL_Surface* surface, int quarterTurns) {
    // The conversion makes each pixel one 32-bit word, so that the loop can move whole pixels. The
    // caller keeps ownership of the surface passed in.
    SDL_Surface* upright = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (upright == nullptr) {
        return nullptr;
    }
    const int w = upright->w;
    const int h = upright->h;
    const bool across = quarterTurns % 2 == 1;
    SDL_Surface* turned =
        SDL_CreateRGBSurfaceWithFormat(0, across ? h : w, across ? w : h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (turned != nullptr) {
        for (int y = 0; y < h; ++y) {
            // Pitch is in bytes and may include padding, so rows are found through a byte pointer
            // before the cast.
            const auto* from = reinterpret_cast<const std::uint32_t*>(
                static_cast<const Uint8*>(upright->pixels) + y * upright->pitch);
            for (int x = 0; x < w; ++x) {
                // Where the pixel at (x, y) of the upright image lands, turned clockwise as seen.
                int tx = x;
                int ty = y;
                if (quarterTurns == 1) {
                    // For an image 3 wide and 2 high, the top-left pixel (0, 0) lands at (1, 0),
                    // the top-right corner of the result, which is 2 wide and 3 high.
                    tx = h - 1 - y;
                    ty = x;
                } else if (quarterTurns == 2) {
                    tx = w - 1 - x;
                    ty = h - 1 - y;
                } else if (quarterTurns == 3) {
                    tx = y;
                    ty = w - 1 - x;
                }
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(turned->pixels) +
                                                             ty * turned->pitch);
                row[tx] = from[x];
            }
        }
    }
    SDL_FreeSurface(upright);
    return turned;
}

// Works in bands 32 rows high and joins neighbouring tiles that hold ink into one rectangle. If
// the tiles at 32 and 64 are inked and the one at 96 is clear, the rectangle starts at 32 and is
// 64 wide.
std::vector<SDL_Rect> SdlImageCache::Spans(const SDL_Surface* pixels) {
    constexpr int Tile = 32;
    std::vector<SDL_Rect> spans;
    long covered = 0;
    for (int top = 0; top < pixels->h; top += Tile) {
        const int bottom = std::min(top + Tile, pixels->h);
        int runStart = -1;
        for (int left = 0; left <= pixels->w; left += Tile) {
            bool inked = false;
            for (int y = top; y < bottom && left < pixels->w && !inked; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch);
                for (int x = left; x < std::min(left + Tile, pixels->w); ++x) {
                    // Alpha is the top byte in ARGB8888. Even an alpha of 1 counts as ink, and one
                    // such pixel settles the tile.
                    if ((row[x] >> 24) != 0) {
                        inked = true;
                        break;
                    }
                }
            }
            if (inked && runStart < 0) {
                runStart = left;
            } else if (!inked && runStart >= 0) {
                const int right = std::min(left, pixels->w);
                spans.push_back({runStart, top, right - runStart, bottom - top});
                covered += static_cast<long>(right - runStart) * (bottom - top);
                runStart = -1;
            }
        }
    }
    // Copying many small pieces costs more per pixel than one large copy.
    if (covered * 2 > static_cast<long>(pixels->w) * pixels->h) {
        spans.clear();
    }
    return spans;
}

SDL_Texture* SdlImageCache::Bake(SDL_Surface* pixels, SDL_Color tint) {
    SDL_Surface* copy = SDL_CreateRGBSurfaceWithFormat(0, pixels->w, pixels->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (copy == nullptr) {
        return nullptr;
    }
    // Adding 127 rounds to nearest: 200 scaled by 128 gives 25727 / 255 = 100. A factor of 255
    // returns the channel unchanged, and the result never exceeds 255, so it cannot spill into the
    // next channel.
    const auto scale = [](std::uint32_t channel, std::uint32_t factor) {
        return (channel * factor + 127) / 255;
    };
    for (int y = 0; y < pixels->h; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(pixels->pixels) +
                                                                  y * pixels->pitch);
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(copy->pixels) + y * copy->pitch);
        for (int x = 0; x < pixels->w; ++x) {
            const std::uint32_t p = from[x];
            to[x] = scale(p >> 24, tint.a) << 24 | scale((p >> 16) & 0xFF, tint.r) << 16 |
                    scale((p >> 8) & 0xFF, tint.g) << 8 | scale(p & 0xFF, tint.b);
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, copy);
    SDL_FreeSurface(copy);
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return texture;
}

} // namespace bf
