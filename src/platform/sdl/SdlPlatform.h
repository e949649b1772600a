#pragma once

#include "platform/AssetCatalogue.h"
#include "platform/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/Screen.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "platform/sdl/SdlClipboard.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SdlFonts.h"
#include "platform/sdl/SdlGamepad.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlKeyboard.h"
#include "platform/sdl/SdlRenderer.h"
#include "platform/sdl/SdlTextMetrics.h"
#include "platform/sdl/SdlWindow.h"

#include <string>

namespace bf {

class AdsSdk;
class Configuration;
class CredentialStore;
class Log;
class Random;
class SettingsStore;
class SocialSignIn;
class UrlOpener;

// The platform on a desktop with SDL, in a started SdlContext: the window, its renderer, text from the same
// fonts as the text metrics, the keyboard, input and audio, and the screen and device as SDL reports them.
// The services that do not depend on SDL (stores, log, configuration, the address opener, sign-in and ads)
// are handed in, so the program gives it the real ones and a test in-memory ones.
class SdlPlatform {
public:
    struct Shared {
        Log& log;
        Random& random;
        UrlOpener& urlOpener;
        AdsSdk& ads;
        Configuration& configuration;
        SettingsStore& settings;
        CredentialStore& credentials;
        SocialSignIn& socialSignIn;
    };

    struct Options {
        SdlWindow::Options window;
        // The folder images, fonts and sound files are found in; empty: the configuration's
        // ("assets.dir", by default the build's assets folder).
        std::string assetsDirectory;
        // Sounds made in code, by clip name; a clip it does not make is looked for as a file.
        SdlAudioDevice::ClipSource clips;
    };

    // SDL's subsystems must be started (an SdlContext) before, and stay up while this lives.
    SdlPlatform(const SdlContext& context, const Options& options, Shared shared);

    // Images and sounds by name, under the assets folder.
    AssetCatalogue assets;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    SdlWindow window;
    SdlFonts fonts;
    SdlTextMetrics textMetrics;
    SdlKeyboard keyboard;
    SdlInput input;
    // Game controllers, as the arrow keys, Enter and Escape.
    SdlGamepad gamepad;
    SdlAudioDevice audio;
    SdlClipboard clipboard;
    SdlRenderer renderer;
    Screen screen;
    DeviceInfo device;

    // The services as components see them.
    Platform& Services() { return services_; }

    // Takes the window's drawable size into the screen (after a resize or a change of display).
    void UpdateScreen();

    // What the desktop reports about itself, with SDL's display, renderer and locale.
    static DeviceInfo DesktopDeviceInfo(const SdlWindow& window);

private:
    Platform services_;
};

} // namespace bf
