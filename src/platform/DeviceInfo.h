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
    std::string systemLanguage = "unknown";
    std::string applicationVersion = "unknown";
    std::string applicationIdentifier = "unknown";
    // Whether the client runs on Android (never, on a desktop).
    bool isAndroid = false;
    // Whether this is a phone or tablet.
    bool isMobile = false;

    // What a Linux desktop reports about itself.
    static DeviceInfo FromThisMachine(const std::string& applicationVersion);
};

} // namespace bf
