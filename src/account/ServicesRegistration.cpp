// Device registration and the update check of Services.
#include "account/ReplyReader.h"
#include "account/Services.h"
#include "platform/Configuration.h"
#include "platform/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/Screen.h"
#include "platform/SettingsStore.h"

namespace bf {

namespace {

// Flags travel as the lower-case words "true" and "false", while numbers go through
// std::to_string; DeviceRegistrationForm picks one of the two for each value that is not text
// already.
std::string YesNo(bool value) {
    return value ? "true" : "false";
}

// The nesting limit of the registration reply; the keys read lie at most two levels deep.
constexpr int RegistrationNestingLimit = 4;

} // namespace

// Reads the device and screen values afresh on each call and changes nothing. The form holds its
// own strings, so what RegisterDeviceImpl posts is a snapshot that a later change of the screen
// size cannot touch.
WebForm Services::DeviceRegistrationForm() const {
    const DeviceInfo& device = GetPlatform().device;
    const Screen& screen = GetPlatform().screen;
    // Width and height fall back to the screen size separately, each when its display value is 0
    // or less. With a displayWidth of 0, a displayHeight of 2400 and a screen of 1080 by 2340,
    // "resolution" becomes "1080_2400".
    const int displayWidth = device.displayWidth > 0 ? device.displayWidth : screen.width;
    const int displayHeight = device.displayHeight > 0 ? device.displayHeight : screen.height;
    WebForm form;
    form.AddField("deviceUniqueIdentifier", device.deviceUniqueIdentifier);
    form.AddField("deviceModel", device.deviceModel);
    form.AddField("deviceName", device.deviceName);
    form.AddField("operatingSystem", device.operatingSystem);
    form.AddField("graphicsDeviceID", std::to_string(device.graphicsDeviceID));
    form.AddField("graphicsDeviceName", device.graphicsDeviceName);
    form.AddField("graphicsDeviceVendor", device.graphicsDeviceVendor);
    form.AddField("graphicsDeviceVersion", device.graphicsDeviceVersion);
    form.AddField("graphicsMemorySize", std::to_string(device.graphicsMemorySize));
    form.AddField("graphicsShaderLevel", std::to_string(device.graphicsShaderLevel));
    form.AddField("maxTextureSize", std::to_string(device.maxTextureSize));
    form.AddField("processorCount", std::to_string(device.processorCount));
    form.AddField("processorFrequency", std::to_string(device.processorFrequency));
    form.AddField("processorType", device.processorType);
    form.AddField("graphicsMultiThreaded", YesNo(device.graphicsMultiThreaded));
    form.AddField("supportedRenderTargetCount", std::to_string(device.supportedRenderTargetCount));
    form.AddField("supports3DTextures", YesNo(device.supports3DTextures));
    form.AddField("supportsAccelerometer", YesNo(device.supportsAccelerometer));
    form.AddField("supportsComputeShaders", YesNo(device.supportsComputeShaders));
    form.AddField("supportsGyroscope", YesNo(device.supportsGyroscope));
    form.AddField("supportsImageEffects", YesNo(device.supportsImageEffects));
    form.AddField("supportsInstancing", YesNo(device.supportsInstancing));
    form.AddField("supportsLocationService", YesNo(device.supportsLocationService));
    form.AddField("supportsRawShadowDepthSampling", YesNo(device.supportsRawShadowDepthSampling));
    form.AddField("supportsRenderTextures", YesNo(device.supportsRenderTextures));
    form.AddField("supportsRenderToCubemap", YesNo(device.supportsRenderToCubemap));
    form.AddField("supportsShadows", YesNo(device.supportsShadows));
    form.AddField("supportsSparseTextures", YesNo(device.supportsSparseTextures));
    // Sent as a number, unlike the other fields whose names begin with "supports", which go
    // through YesNo.
    form.AddField("supportsStencil", std::to_string(device.supportsStencil));
    form.AddField("supportsVibration", YesNo(device.supportsVibration));
    form.AddField("systemMemorySize", std::to_string(device.systemMemorySize));
    // The width and height sent here are always the screen's, without the display values, so they
    // may differ from "resolution".
    form.AddField("screen_width", std::to_string(screen.width));
    form.AddField("screen_height", std::to_string(screen.height));
    form.AddField("resolution", std::to_string(displayWidth) + "_" + std::to_string(displayHeight));
    form.AddField("game", std::string("brinefleet"));
    // The same version the game server's AUTH line sends.
    form.AddField("game_version", GetPlatform().configuration.ApplicationVersion());
    form.AddField("release_operating_system", PlatformWord());
    form.AddField("personName", std::string("unknown"));
    return form;
}

// A call made while RegisteringDevice is set is dropped and gets no event of its own; its caller
// hears the event of the registration already under way. The flag is set by the routine, not here.
void Services::RegisterDevice() {
    if (RegisteringDevice) {
        return;
    }
    StartRoutine(RegisterDeviceImpl());
}

Routine<> Services::RegisterDeviceImpl() {
    ServicesEventArgs args;
    auto form = DeviceRegistrationForm();
    // Set before the wait for the reply, so that calls arriving during the wait are turned away.
    RegisteringDevice = true;
    const auto response = co_await Post(RegistrationAddress(), std::move(form));
    HandleReply(
        args, response, ReplyLog{"RegisterDeviceImpl=>", true},
        [&](const ReplyReader& reply) {
            // Runs only when the service reports no error, so a refusal leaves the remembered
            // identifier as it was.
            args.success = true;
            args.resultInt = reply.Int("device_id");
            auto& settings = GetPlatform().settings;
            settings.SetInt(DeviceIdSetting, args.resultInt);
            settings.Save();
        },
        RegistrationNestingLimit,
        [&](const ReplyReader& reply) {
            // The update demand is applied before "hasError" is read, so it holds for a refusal too.
            const auto manager = reply.Child("release_manager");
            // Overwritten from the reply in both directions: a later reply that carries false
            // withdraws an earlier demand.
            updateRequired = manager.Bool("update_required");
            updateUrl = manager.Text("update_url");
        });
    // Cleared before the event is raised, so a listener that calls RegisterDevice again, for
    // instance to retry after a failure, starts a new registration instead of being dropped by the
    // guard.
    RegisteringDevice = false;
    Raise(onRegisterDeviceCompleted, args);
}

} // namespace bf
