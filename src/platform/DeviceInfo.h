#pragma once

#include <string>

namespace bf {

// Properties of the device and the application that the platform reports. Values a platform does
// not know stay at their neutral defaults ("unknown", 0 or false).
struct DeviceInfo {
    std::string deviceModel = "unknown";
    std::string deviceName = "unknown";
    std::string deviceType = "unknown";
    std::string deviceUniqueIdentifier = "unknown";
    std::string operatingSystem = "unknown";
    std::string operatingSystemFamily = "unknown";
    std::string processorType = "unknown";
    int processorCount = 0;
    int processorFrequency = 0;
    int systemMemorySize = 0;
    std::string graphicsDeviceName = "unknown";
    std::string graphicsDeviceVendor = "unknown";
    std::string graphicsDeviceVersion = "unknown";
    int graphicsMemorySize = 0;
    // The graphics device's numeric identifier.
    int graphicsDeviceID = 0;
    // The shader capability level (for example 50 for shader model 5.0).
    int graphicsShaderLevel = 0;
    // The largest texture side in pixels.
    int maxTextureSize = 0;
    // Whether graphics work runs on a thread of its own.
    bool graphicsMultiThreaded = false;
    // How many render targets can be drawn at once.
    int supportedRenderTargetCount = 0;
    // Graphics and sensor capabilities; false where the platform does not report them.
    bool supports3DTextures = false;
    bool supportsAccelerometer = false;
    bool supportsComputeShaders = false;
    bool supportsGyroscope = false;
    bool supportsImageEffects = false;
    bool supportsInstancing = false;
    bool supportsLocationService = false;
    bool supportsRawShadowDepthSampling = false;
    bool supportsRenderTextures = false;
    bool supportsRenderToCubemap = false;
    bool supportsShadows = false;
    bool supportsSparseTextures = false;
    bool supportsVibration = false;
    // The stencil capability as a number (0: none).
    int supportsStencil = 0;
    // The display's current resolution in pixels; 0 when unknown (callers then use the screen size).
    int displayWidth = 0;
    int displayHeight = 0;
    std::string systemLanguage = "unknown";
    // The application's version is not kept here: Configuration::ApplicationVersion is the one place.
    std::string applicationIdentifier = "unknown";
    // Whether the client runs on Android (never, on a desktop).
    bool isAndroid = false;
    // Whether this is a phone or tablet.
    bool isMobile = false;

    // What a Linux desktop reports about itself.
    static DeviceInfo FromThisMachine();
};

} // namespace bf
