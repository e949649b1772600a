/*
 * Opens a window with SDL, attaches a renderer to it and reports on both: sizes, place on the
 * desktop, renderer abilities. The constructor either sets both handles or throws, so the methods
 * use them unchecked. Sizes come in two units, screen coordinates from the window and pixels from
 * the renderer, and PixelScale converts between them. The windowed geometry is saved before a
 * switch to full screen, so that Geometry can still report it there. Screenshots are read back
 * from the renderer into a surface, which SavePng writes out and frees.
 */
#include "platform/sdl/SdlWindow.h"

#include <SDL.h>
#include <SDL_image.h>

#include <stdexcept>

namespace bf {

namespace {

// Whether the geometry lies on one of the displays there are now.
bool IsOnADisplay(const WindowGeometry& geometry) {
    // A failed count is negative, so the loop is skipped and the answer is false, as with no
    // display at all.
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayUsableBounds(display, &bounds) == 0 &&
            geometry.Overlaps(bounds.x, bounds.y, bounds.w, bounds.h)) {
            return true;
        }
    }
    return false;
}

} // namespace

SdlWindow::SdlWindow(const Options& options) : fullScreen_(options.fullScreen) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.fullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = options.width;
    int height = options.height;
    // A place on a display that is gone would open the window out of sight, so place and size then
    // both fall back to the centred default.
    if (options.remembered && IsOnADisplay(*options.remembered)) {
        x = options.remembered->x;
        y = options.remembered->y;
        width = options.remembered->width;
        height = options.remembered->height;
    }
    window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
    // Gives Geometry() an answer when the window starts in full screen.
    windowed_ = options.remembered.value_or(WindowGeometry{0, 0, options.width, options.height});
    if (window_ == nullptr) {
        throw std::runtime_error(std::string("SDL: cannot open a window: ") + SDL_GetError());
    }
    if (options.accelerated) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    }
    // The software renderer works everywhere, the dummy video driver included.
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        // The destructor does not run when the constructor throws, so the window is destroyed
        // here; the message is copied first because that call may replace SDL's error.
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window_);
        throw std::runtime_error("SDL: cannot make a renderer: " + error);
    }
    SDL_RendererInfo info{};
    // Read back rather than assumed, since the software fallback is asked for without vsync.
    SDL_GetRendererInfo(renderer_, &info);
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Applies to fills and lines; textures carry a blend mode of their own.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SdlWindow::~SdlWindow() {
    // The renderer draws into the window, so it goes first.
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

int SdlWindow::PixelWidth() const {
    int width = 0;
    SDL_GetRendererOutputSize(renderer_, &width, nullptr);
    return width;
}

int SdlWindow::PixelHeight() const {
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, nullptr, &height);
    return height;
}

float SdlWindow::PixelScale() const {
    int width = 0;
    SDL_GetWindowSize(window_, &width, nullptr);
    // A window 540 wide with 1080 pixels across gives 2.0; a width of 0 gives 1 instead of a
    // division by zero.
    return width > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(width) : 1.0f;
}

std::string SdlWindow::RendererName() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    return info.name != nullptr ? info.name : "unknown";
}

int SdlWindow::MaxTextureSize() const {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    return info.max_texture_width;
}

void SdlWindow::ToggleFullScreen() {
    if (!fullScreen_) {
        // Must come before the flag flips: once fullScreen_ is true, Geometry() only returns
        // windowed_ itself.
        windowed_ = Geometry();
    }
    fullScreen_ = !fullScreen_;
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

WindowGeometry SdlWindow::Geometry() const {
    WindowGeometry geometry;
    if (fullScreen_) {
        // A full-screen window reports the display's size; the windowed size is kept as it was made.
        return windowed_;
    }
    SDL_GetWindowPosition(window_, &geometry.x, &geometry.y);
    SDL_GetWindowSize(window_, &geometry.width, &geometry.height);
    return geometry;
}

void SdlWindow::SetIcon(const std::string& svgFile) {
    SDL_RWops* file = svgFile.empty() ? nullptr : SDL_RWFromFile(svgFile.c_str(), "rb");
    if (file == nullptr) {
        return;
    }
    SDL_Surface* icon = IMG_LoadSizedSVG_RW(file, 64, 64);
    // The SVG loader leaves the stream open, so it is closed here whether or not loading worked.
    SDL_RWclose(file);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window_, icon);
        // SDL keeps its own copy of the icon.
        SDL_FreeSurface(icon);
    }
}

void SdlWindow::Resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

SDL_Surface* SdlWindow::ReadPixels() const {
    const int width = PixelWidth();
    const int height = PixelHeight();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return nullptr;
    }
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) !=
        0) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

bool SdlWindow::SavePng(const std::string& path) const {
    SDL_Surface* surface = ReadPixels();
    if (surface == nullptr) {
        return false;
    }
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return saved;
}

} // namespace bf
