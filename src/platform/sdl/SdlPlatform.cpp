/*
 * Builds the desktop's parts on one SDL window and bundles them, with the services handed in, into
 * the set that components use. The asset root is settled first, because the fonts, images and
 * sound files are found through it. The window comes next, since the renderer and the device
 * description are both made from it. UpdateScreen then measures the window, once at construction
 * and again whenever it is called, and passes the result to the screen and the input.
 */
#include "platform/sdl/SdlPlatform.h"

#include "platform/Configuration.h"

#include <SDL.h>

#include <filesystem>

namespace bf {

namespace {

// Uses only its arguments, as it runs while the first member is being built.
std::filesystem::path AssetsRoot(const SdlPlatform::Options& options, const Configuration& configuration) {
    return options.assetsDirectory.empty() ? AssetCatalogue::DefaultRoot(configuration)
                                           : std::filesystem::path(options.assetsDirectory);
}

} // namespace

// Members are built in the order the header declares them, not as listed here, so moving a
// declaration can make one read another too early. The two lambdas keep this object's address, so
// it must stay in place.
SdlPlatform::SdlPlatform(const SdlContext&, const Options& options, Shared shared)
    : assets(AssetsRoot(options, shared.configuration), shared.log), window(options.window),
      fonts(SdlFonts::DefaultCandidates(assets.Root().string())), textMetrics(fonts), input(keyboard),
      gamepad(shared.log),
      audio(shared.log, options.clips, [this](const std::string& clip) { return assets.SoundFile(clip); }),
      renderer(window.Renderer(), fonts, textMetrics, shared.log,
               [this](const std::string& name) { return assets.ImageFile(name); }),
      device(DesktopDeviceInfo(window)), services_{shared.log,
                                                   shared.random,
                                                   screen,
                                                   audio,
                                                   textMetrics,
                                                   keyboard,
                                                   shared.urlOpener,
                                                   shared.ads,
                                                   device,
                                                   shared.configuration,
                                                   shared.settings,
                                                   shared.credentials,
                                                   shared.socialSignIn,
                                                   clipboard} {
    // The same drawing the desktop's menu and task bar show (the installed hicolor icons).
    window.SetIcon(assets.ImageFile("app_icon"));
    // Needs the window and input already built; the screen has no initializer above.
    UpdateScreen();
}

void SdlPlatform::UpdateScreen() {
    const int width = window.PixelWidth();
    const int height = window.PixelHeight();
    screen.width = width;
    screen.height = height;
    // A desktop window has no notch or rounded corners: all of it is safe.
    screen.safeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window.Handle());
    // SDL returns 0 on success; the value asked for is the diagonal DPI.
    if (display >= 0 && SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 && dpi > 0) {
        screen.dpi = dpi;
    } else {
        // With no usable DPI, 96 per unscaled pixel is assumed: a scale of 2 gives 192.
        screen.dpi = 96 * window.PixelScale();
    }
    input.SetGeometry(width, height, window.PixelScale());
}

DeviceInfo SdlPlatform::DesktopDeviceInfo(const SdlWindow& window) {
    DeviceInfo info = DeviceInfo::FromThisMachine();
    const int display = SDL_GetWindowDisplayIndex(window.Handle());
    // If either call fails, the size from FromThisMachine stays.
    if (SDL_DisplayMode mode{}; display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        info.displayWidth = mode.w;
        info.displayHeight = mode.h;
    }
    info.graphicsDeviceName = window.RendererName();
    // The driver name may be null, which std::string cannot be built from.
    info.graphicsDeviceVendor =
        "SDL " + std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
    // The SDL library loaded at run time, which may differ from the headers compiled against.
    SDL_version linked{};
    SDL_GetVersion(&linked);
    info.graphicsDeviceVersion = std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
                                 std::to_string(linked.patch);
    info.maxTextureSize = window.MaxTextureSize();
    info.supportsRenderTextures = true;
    info.supportedRenderTargetCount = 1;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // The list ends with an entry whose language is null, so an empty list stops here.
        if (locales[0].language != nullptr) {
            info.systemLanguage = locales[0].language;
        }
        SDL_free(locales);
    }
    return info;
}

} // namespace bf
