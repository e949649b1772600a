#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <SDL_pixels.h>
#include <SDL_rect.h>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace bf {

class Log;

// Images by name as textures. A name is turned into a file by the resolver (which logs a name it
// has no file for). Vector images (SVG) are rasterised at the size they are drawn, so that drawing
// them copies pixels without scaling (the software renderer's scaled, blended copy costs several
// times the plain one); a size no frame drew for a while is freed again, so an image that grows
// for a moment leaves nothing behind. Other images are loaded once. A file that does not load is
// logged once. Either way the renderer draws a placeholder.
class SdlImageCache {
public:
    using Resolver = std::function<std::string(const std::string& name)>;

    SdlImageCache(SDL_Renderer* renderer, Log& log, Resolver resolver);
    ~SdlImageCache();
    SdlImageCache(const SdlImageCache&) = delete;
    SdlImageCache& operator=(const SdlImageCache&) = delete;

    struct Image {
        SDL_Texture* texture = nullptr;
        // Whether the tint is already in the texture's pixels (draw it untinted then).
        bool tinted = false;
        // For a large image that is mostly clear (wave crests over a whole board): the rectangles of
        // the texture that hold every pixel not fully clear, so that a plain copy can leave out the
        // rest; null for any other image.
        const std::vector<SDL_Rect>* spans = nullptr;
    };

    // The texture of an image drawn this many pixels wide and high with a tint (colour and alpha
    // multiplied in), or no texture. Large vector images come with the tint baked in: the software
    // renderer's tinted copy costs about four times its plain one, which for a layer as large as the
    // screen is most of a frame; a tint is rounded to steps of 8 of 255 so that one that changes
    // slowly is baked every few frames rather than every frame.
    // An image drawn turned by quarter turns (clockwise as seen) comes turned in its pixels, so
    // that it is copied like an upright one (the software renderer's turned copy costs tens of times
    // a plain one); width and height are those of the upright image.
    Image Get(const std::string& name, int width, int height, SDL_Color tint, int quarterTurns = 0);

    // Ends a frame: frees the sizes that no frame drew for some frames.
    void EndFrame();

    // Frames a rasterised size stays without being drawn.
    static constexpr std::uint64_t KeepFrames = 120;
    // Frames a baked tint stays without being drawn.
    static constexpr std::uint64_t KeepTintFrames = 10;
    // Images of at least this many pixels have their tints baked.
    static constexpr int BakedArea = 256 * 256;
    // Sizes vector images are rasterised at are at most this many pixels across.
    static constexpr int LargestSide = 4096;

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        // The pixels, kept (in ARGB8888) for an image large enough to have its tints baked.
        SDL_Surface* pixels = nullptr;
        std::uint64_t lastFrame = 0;
        // Bitmaps are kept for the whole run.
        bool keep = false;
        // See Image::spans; empty when the image is not mostly clear.
        std::vector<SDL_Rect> spans;
    };
    Entry* Find(const std::string& name, int width, int height, int quarterTurns);
    Entry Load(const std::string& path, int width, int height, int quarterTurns);
    // A copy of a surface turned by quarter turns clockwise, in ARGB8888.
    static SDL_Surface* Turned(SDL_Surface* surface, int quarterTurns);
    // The spans of an ARGB8888 surface: runs of tiles along each band of rows that hold a pixel
    // not fully clear; none when they would cover most of it anyway.
    static std::vector<SDL_Rect> Spans(const SDL_Surface* pixels);
    SDL_Texture* Bake(SDL_Surface* pixels, SDL_Color tint);
    static void Free(Entry& entry);
    SDL_Renderer* renderer_;
    Log& log_;
    Resolver resolver_;
    std::map<std::tuple<std::string, int, int, int>, Entry> textures_;
    std::map<std::tuple<std::string, int, int, int, std::uint32_t>, Entry> tinted_;
    std::map<std::string, std::string> paths_;
    std::set<std::string> missing_;
    std::uint64_t frame_ = 0;
};

} // namespace bf
