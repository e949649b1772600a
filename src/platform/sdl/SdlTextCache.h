#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

struct SDL_Renderer;
struct SDL_Texture;

namespace bf {

class SdlFonts;

// Rendered lines of text kept as textures while they are drawn: a line costs a rendering when it
// first shows or changes, and a line no frame drew for a while is freed. Lines are rendered white
// and coloured when drawn.
class SdlTextCache {
public:
    struct Line {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };

    SdlTextCache(SDL_Renderer* renderer, SdlFonts& fonts) : renderer_(renderer), fonts_(fonts) {}
    ~SdlTextCache();
    SdlTextCache(const SdlTextCache&) = delete;
    SdlTextCache& operator=(const SdlTextCache&) = delete;

    // The texture of one line at a size in pixels (no texture for an empty line or a failure).
    Line Get(const std::string& text, int pixels);

    // Ends a frame: frees the lines that no frame drew for some frames.
    void EndFrame();

    int Size() const { return static_cast<int>(lines_.size()); }
    // How many lines were rendered so far (each new or changed line once).
    std::int64_t Renderings() const { return renderings_; }

    // Frames a line stays without being drawn.
    static constexpr std::uint64_t KeepFrames = 120;

private:
    struct Entry {
        Line line;
        std::uint64_t lastFrame = 0;
    };
    SDL_Renderer* renderer_;
    SdlFonts& fonts_;
    std::map<std::pair<int, std::string>, Entry, std::less<>> lines_;
    std::uint64_t frame_ = 0;
    std::int64_t renderings_ = 0;
};

} // namespace bf
