#pragma once

#include "platform/WindowGeometry.h"

#include <optional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace bf {

// The program's window and the SDL renderer that draws into it.
class SdlWindow {
public:
    struct Options {
        std::string title = "Brinefleet";
        // The window's size in screen coordinates; a portrait phone shape by default.
        int width = 540;
        int height = 960;
        bool fullScreen = false;
        // SDL's hardware renderer (with vsync) instead of the software one.
        bool accelerated = false;
        // Whether the window is shown; a hidden one still draws (screenshots, tests).
        bool visible = true;
        // Where the window was last time: its place and size, used when the place is on a display.
        std::optional<WindowGeometry> remembered;
    };

    // Throws std::runtime_error with SDL's message when the window or renderer cannot be made.
    explicit SdlWindow(const Options& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* Handle() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }

    // The drawable size in pixels (larger than the window's size on a high-density display).
    int PixelWidth() const;
    int PixelHeight() const;
    // Pixels per screen coordinate, for mouse positions reported in screen coordinates.
    float PixelScale() const;

    // Whether the renderer says presenting waits for the display's refresh.
    bool VSync() const { return vsync_; }
    // The renderer's name ("software", "opengl", ...).
    std::string RendererName() const;
    int MaxTextureSize() const;

    void ToggleFullScreen();

    // Shows the SVG file as the window's icon (drawn at 64x64); an empty or unreadable file leaves
    // the desktop's default icon.
    void SetIcon(const std::string& svgFile);
    bool FullScreen() const { return fullScreen_; }

    // The window's place and size on the desktop (the windowed ones, also while in full screen).
    WindowGeometry Geometry() const;

    // Resizes the window (screen coordinates), for tests and screenshots.
    void Resize(int width, int height);

    // A copy of what was drawn since the last present, in 32-bit RGBA; the caller frees it.
    SDL_Surface* ReadPixels() const;
    // Writes what was drawn to a PNG file; false (SDL's error logged by the caller) on failure.
    bool SavePng(const std::string& path) const;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false;
    bool fullScreen_ = false;
    // The windowed geometry, while in full screen.
    WindowGeometry windowed_;
};

} // namespace bf
