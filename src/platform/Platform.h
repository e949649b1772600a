#pragma once

namespace bf {

class Log;
class Random;
struct Screen;
class AudioDevice;
class TextMetrics;
class OnScreenKeyboard;
class UrlOpener;
class AdsSdk;
struct DeviceInfo;
class Configuration;
class SettingsStore;
class CredentialStore;
class SocialSignIn;
class Clipboard;

// The services of the platform that components reach through their scene. The headless
// implementation (tests) and the desktop one (SDL window) each fill one of these.
struct Platform {
    Log& log;
    Random& random;
    Screen& screen;
    AudioDevice& audio;
    TextMetrics& textMetrics;
    OnScreenKeyboard& keyboard;
    UrlOpener& urlOpener;
    AdsSdk& ads;
    DeviceInfo& device;
    Configuration& configuration;
    SettingsStore& settings;
    CredentialStore& credentials;
    SocialSignIn& socialSignIn;
    Clipboard& clipboard;
};

} // namespace bf
