#include "platform/sdl/SdlPlatform.h"

#include "platform/Configuration.h"

#include <SDL.h>

#include <filesystem>

namespace bf {

SdlPlatform::SdlPlatform(const Options& options, Shared shared)
    : window(options.window), fonts(SdlFonts::DefaultCandidates(options.assetsDirectory)), textMetrics(fonts),
      input(keyboard),
      audio(shared.log, options.clips, [this](const std::string& clip) { return ResolveAsset(clip); }),
      renderer(window.Renderer(), fonts, textMetrics, shared.log,
               [this](const std::string& name) { return ResolveAsset(name); }),
      device(DesktopDeviceInfo(window, shared.configuration.GetString(Configuration::Version, "unknown"))),
      assets_(options.assetsDirectory), services_{shared.log,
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
                                                  shared.socialSignIn} {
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
    if (display >= 0 && SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 && dpi > 0) {
        screen.dpi = dpi;
    } else {
        screen.dpi = 96 * window.PixelScale();
    }
    input.SetGeometry(width, height, window.PixelScale());
}

std::string SdlPlatform::ResolveAsset(const std::string& name) const {
    if (name.empty() || assets_.empty() || name.find("..") != std::string::npos) {
        return {};
    }
    // The images live in their own folder below the assets.
    for (const char* folder : {"", "images"}) {
        for (const char* suffix : {"", ".svg", ".png", ".wav"}) {
            const auto path = std::filesystem::path(assets_) / folder / (name + suffix);
            std::error_code error;
            if (std::filesystem::is_regular_file(path, error)) {
                return path.string();
            }
        }
    }
    return {};
}

DeviceInfo SdlPlatform::DesktopDeviceInfo(const SdlWindow& window, const std::string& version) {
    DeviceInfo info = DeviceInfo::FromThisMachine(version);
    const int display = SDL_GetWindowDisplayIndex(window.Handle());
    if (SDL_DisplayMode mode{}; display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        info.displayWidth = mode.w;
        info.displayHeight = mode.h;
    }
    info.graphicsDeviceName = window.RendererName();
    info.graphicsDeviceVendor =
        "SDL " + std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
    SDL_version linked{};
    SDL_GetVersion(&linked);
    info.graphicsDeviceVersion = std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
                                 std::to_string(linked.patch);
    info.maxTextureSize = window.MaxTextureSize();
    info.supportsRenderTextures = true;
    info.supportedRenderTargetCount = 1;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language != nullptr) {
            info.systemLanguage = locales[0].language;
        }
        SDL_free(locales);
    }
    return info;
}

} // namespace bf
