#pragma once

#include "platform/TextMetrics.h"

namespace bf {

class SdlFonts;

// Text metrics from the font the renderer draws with, measured at one reference size and scaled,
// so that laid-out heights match the drawn lines whatever the window's size. A font size is the
// font's em in world units.
class SdlTextMetrics : public TextMetrics {
public:
    explicit SdlTextMetrics(SdlFonts& fonts) : fonts_(fonts) {}

    float Width(std::string_view text, float fontSize) const override;
    float LineHeight(float fontSize) const override;

    // The size in pixels everything is measured at.
    static constexpr int ReferencePixels = 64;

private:
    SdlFonts& fonts_;
};

} // namespace bf
