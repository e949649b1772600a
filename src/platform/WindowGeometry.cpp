/*
 * Keeps a window's position and size under four integer settings and tells whether enough of that
 * rectangle lies within a given area.
 */
#include "platform/WindowGeometry.h"

#include "platform/SettingsStore.h"

#include <algorithm>

namespace bf {

std::optional<WindowGeometry> WindowGeometry::Read(const SettingsStore& settings) {
    const auto x = settings.GetInt("window.x");
    const auto y = settings.GetInt("window.y");
    const auto width = settings.GetInt("window.width");
    const auto height = settings.GetInt("window.height");
    // One absent value discards the whole set; a stored coordinate of 0 still counts as present.
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    const auto inRange = [](int size) { return size >= MinimumSize && size <= MaximumSize; };
    // Only the size is limited, both bounds included; x and y are returned as stored, even
    // negative.
    if (!inRange(*width) || !inRange(*height)) {
        return std::nullopt;
    }
    return WindowGeometry{*x, *y, *width, *height};
}

void WindowGeometry::Write(SettingsStore& settings) const {
    settings.SetInt("window.x", x);
    settings.SetInt("window.y", y);
    settings.SetInt("window.width", width);
    settings.SetInt("window.height", height);
}

bool WindowGeometry::Overlaps(int areaX, int areaY, int areaWidth, int areaHeight) const {
    // In 64-bit arithmetic: remembered values may be anything a settings file holds.
    const long long left = std::max<long long>(x, areaX);
    const long long right =
        std::min<long long>(static_cast<long long>(x) + width, static_cast<long long>(areaX) + areaWidth);
    const long long top = std::max<long long>(y, areaY);
    const long long bottom =
        std::min<long long>(static_cast<long long>(y) + height, static_cast<long long>(areaY) + areaHeight);
    // Disjoint rectangles give a negative difference and fail too. With x = -100, width 160 and an
    // area from 0, 60 units overlap: too few.
    return right - left >= 64 && bottom - top >= 64;
}

} // namespace bf
