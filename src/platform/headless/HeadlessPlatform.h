#pragma once

#include "platform/AdsSdk.h"
#include "platform/Configuration.h"
#include "platform/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/headless/FixedTextMetrics.h"
#include "platform/headless/MemoryClipboard.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "platform/headless/MemorySettingsStore.h"
#include "platform/headless/RecordingAudioDevice.h"
#include "platform/headless/RecordingLog.h"
#include "platform/headless/RecordingUrlOpener.h"
#include "platform/headless/ScriptedKeyboard.h"
#include "platform/headless/ScriptedSocialSignIn.h"

namespace bf {

// Every platform service in its headless form: a recording log and audio, in-memory stores, a
// scripted keyboard and social sign-in, a clipboard a test fills, fixed text metrics, a seeded random source
// and a 1080 x 1920 portrait screen.
class HeadlessPlatform {
public:
    HeadlessPlatform();
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    RecordingLog log;
    Random random{12345};
    Screen screen;
    RecordingAudioDevice audio;
    FixedTextMetrics textMetrics;
    ScriptedKeyboard keyboard;
    RecordingUrlOpener urlOpener{log};
    NullAdsSdk ads;
    DeviceInfo device;
    Configuration configuration = Configuration::Defaults();
    MemorySettingsStore settings;
    MemoryCredentialStore credentials;
    ScriptedSocialSignIn socialSignIn;
    MemoryClipboard clipboard;

    // The services as components see them.
    Platform& Services() { return services_; }

private:
    Platform services_;
};

} // namespace bf
