#pragma once

#include <optional>

namespace bf {

class SettingsStore;

// Where the desktop window was and how large, remembered in the settings ("window.x", "window.y",
// "window.width", "window.height") so that the next start opens it there.
struct WindowGeometry {
    // The smallest and largest size remembered, in screen coordinates; a value outside is ignored.
    static constexpr int MinimumSize = 200;
    static constexpr int MaximumSize = 16384;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // The remembered geometry, or nothing when a value is missing or its size is out of range.
    static std::optional<WindowGeometry> Read(const SettingsStore& settings);
    // Remembers the geometry (persisted at the store's next Save).
    void Write(SettingsStore& settings) const;

    // Whether the window overlaps the area by a useful part (at least 64 by 64), so that a position
    // on a display since unplugged is not used.
    bool Overlaps(int areaX, int areaY, int areaWidth, int areaHeight) const;

    bool operator==(const WindowGeometry&) const = default;
};

} // namespace bf
