#pragma once

#include "platform/DrawList.h"
#include "platform/Math.h"
#include "platform/Renderer.h"
#include "platform/sdl/SdlImageCache.h"
#include "platform/sdl/SdlTextCache.h"

#include <optional>
#include <string>
#include <vector>

struct SDL_Renderer;

namespace bf {

class Camera;
class ImageDisplay;
class Log;
class SdlFonts;
class TextDisplay;
class TextMetrics;

// Draws the scene's draw list with SDL's renderer: plain rectangles and ellipses in their colours,
// images (tinted by their colour) and text, each placed by its item's placement and the camera and
// cut to its scroll view. A frame is first turned into a list of commands in pixels; when that list
// is the same as the last frame's, nothing is drawn, so a still screen costs no drawing.
class SdlRenderer : public Renderer {
public:
    // One thing to draw, in window pixels (origin top-left, y down).
    struct Command {
        enum class Kind { Rectangle, Ellipse, Image, TextLine };
        Kind kind = Kind::Rectangle;
        // Corners: top-left, top-right, bottom-right, bottom-left of the thing as placed.
        Vector2 corners[4];
        Colour colour;
        // The image's name, or the line's text.
        std::string content;
        // The size the text is rendered at, or the width the image is rasterised at.
        int pixels = 0;
        // The height the image is rasterised at.
        int pixelsHigh = 0;
        // Drawing is limited to this rectangle (x, y, width, height in pixels), when set.
        std::optional<Rect> clip;

        friend bool operator==(const Command&, const Command&) = default;
    };

    SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts, const TextMetrics& metrics, Log& log,
                SdlImageCache::Resolver resolver);

    // Draws the list's displays unless they come out as in the last frame drawn.
    void Draw(const DrawList& list, const Camera& camera) override;

    // The commands that draw the list's displays, in its order (back to front).
    std::vector<Command> Commands(const DrawList& list, const Camera& camera) const;

    // Draws a frame of commands over a cleared window, unless they equal the last frame's and no
    // redraw was asked for. Returns whether it drew.
    bool Draw(std::vector<Command> commands);

    // Has the next frame drawn whatever it holds (after a resize or an exposure).
    void Invalidate() { force_ = true; }
    // Whether the last frame drew, so that it is to be shown.
    bool Drew() const { return drew_; }

    // Shows what was drawn.
    void Present();

    // The background the window is cleared to.
    Colour clearColour{0, 0, 0, 1};

    SdlTextCache& Texts() { return texts_; }

private:
    void AddImage(const DrawList::Item& item, const ImageDisplay& image, const Camera& camera,
                  std::vector<Command>& out) const;
    void AddText(const DrawList::Item& item, const TextDisplay& text, const Camera& camera,
                 std::vector<Command>& out) const;
    void Execute(const Command& command);
    void FillQuad(const Command& command);
    void FillEllipse(const Command& command);
    void CopyTexture(SDL_Texture* texture, const Command& command, bool tinted);

    SDL_Renderer* renderer_;
    SdlFonts& fonts_;
    const TextMetrics& metrics_;
    SdlTextCache texts_;
    SdlImageCache images_;
    std::vector<Command> last_;
    bool force_ = true;
    bool drew_ = false;
};

} // namespace bf
