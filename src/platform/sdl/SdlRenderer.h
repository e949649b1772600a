#pragma once

#include "platform/DrawList.h"
#include "platform/Math.h"
#include "platform/Renderer.h"
#include "platform/sdl/SdlImageCache.h"
#include "platform/sdl/SdlTextCache.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Rect;
struct SDL_Texture;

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
//
// The still layers are kept: the picture made by the commands at the back that did not change from
// one frame to the next (a board's water behind its moving waves, a screen behind a spinner) is kept
// in a texture of the window's own pixel format, and while those commands stay the same a frame
// starts from that texture and draws only the commands after them. Commands are drawn the same way
// into the texture as into the window, so the picture is the same pixel for pixel either way. On the
// software renderer, whose window keeps its pixels between frames, only the area the changed
// commands touch (now or in the last frame) is drawn again, when it is under half the window.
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
        // An image turned by quarter turns clockwise as seen, its corners then those of the upright
        // rectangle it fills (the texture comes turned).
        int quarterTurns = 0;
        // Drawing is limited to this rectangle (x, y, width, height in pixels), when set.
        std::optional<Rect> clip;

        friend bool operator==(const Command&, const Command&) = default;
    };

    SdlRenderer(SDL_Renderer* renderer, SdlFonts& fonts, const TextMetrics& metrics, Log& log,
                SdlImageCache::Resolver resolver);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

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

    // Whether the still layers are kept (off: every frame is drawn whole, for comparisons).
    bool keepStillLayers = true;
    // How many commands at the back the kept picture holds (0: none kept).
    std::size_t StillCommands() const { return stillCount_; }
    // Frames in a row in which more commands than are kept stayed the same before the kept picture
    // is made again to hold them.
    static constexpr int GrowFrames = 30;

    SdlTextCache& Texts() { return texts_; }

private:
    void AddImage(const DrawList::Item& item, const ImageDisplay& image, const Camera& camera,
                  std::vector<Command>& out) const;
    void AddText(const DrawList::Item& item, const TextDisplay& text, const Camera& camera,
                 std::vector<Command>& out) const;
    void Execute(const Command& command);
    // Draws commands [begin, end) over what the current target holds, each cut to its clip, and
    // when an area is given only those reaching it, cut to it.
    void Run(const std::vector<Command>& commands, std::size_t begin, std::size_t end,
             const SDL_Rect* area = nullptr);
    // The window area this frame changes from the last one, drawn from the kept picture and the
    // commands from `still` on; an empty area when nothing that shows changed, none when the whole
    // window is to be drawn.
    std::optional<SDL_Rect> ChangedArea(const std::vector<Command>& commands, std::size_t unchanged,
                                        std::size_t still, int width, int height) const;
    // How many commands at the back to keep in the picture for this frame (0: none, draw whole),
    // given how many stayed the same since the last frame, and whether the picture must be drawn
    // anew (a new texture, other layers kept).
    std::size_t StillToKeep(std::size_t unchanged, bool& remake);
    void ClearTarget();
    void DropStill();
    void FillQuad(const Command& command);
    void FillEllipse(const Command& command);
    void CopyTexture(SDL_Texture* texture, const Command& command, bool tinted,
                     const std::vector<SDL_Rect>* spans = nullptr);

    SDL_Renderer* renderer_;
    SdlFonts& fonts_;
    const TextMetrics& metrics_;
    SdlTextCache texts_;
    SdlImageCache images_;
    std::vector<Command> last_;
    // The kept picture of the still layers: the first stillCount_ commands drawn at this size.
    SDL_Texture* still_ = nullptr;
    std::size_t stillCount_ = 0;
    int stillWidth_ = 0;
    int stillHeight_ = 0;
    // Frames in a row in which more than stillCount_ commands stayed the same, and the fewest of them.
    int growRun_ = 0;
    std::size_t growTo_ = 0;
    // The size of the picture the window holds from the last frame drawn (0: none), and whether
    // the window keeps it between frames (the software renderer's does).
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    bool software_ = false;
    bool force_ = true;
    bool drew_ = false;
};

} // namespace bf
