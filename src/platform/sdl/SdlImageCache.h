#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

struct SDL_Renderer;
struct SDL_Texture;

namespace bf {

class Log;

// Images by name as textures. A name is turned into a file by the resolver (which logs a name it
// has no file for); vector images (SVG) are rasterised at the size they are drawn, rounded up to a
// step so that a growing image is not rasterised every frame; other images are loaded once. A file
// that does not load is logged once. Either way the renderer draws a placeholder.
class SdlImageCache {
public:
    using Resolver = std::function<std::string(const std::string& name)>;

    SdlImageCache(SDL_Renderer* renderer, Log& log, Resolver resolver);
    ~SdlImageCache();
    SdlImageCache(const SdlImageCache&) = delete;
    SdlImageCache& operator=(const SdlImageCache&) = delete;

    // The texture of an image drawn about this many pixels across (its larger side), or null.
    SDL_Texture* Get(const std::string& name, int pixels);

    // Sizes that vector images are rasterised at are multiples of this.
    static constexpr int SizeStep = 32;

private:
    SDL_Texture* Load(const std::string& path, int pixels);

    SDL_Renderer* renderer_;
    Log& log_;
    Resolver resolver_;
    std::map<std::pair<std::string, int>, SDL_Texture*> textures_;
    std::set<std::string> missing_;
};

} // namespace bf
