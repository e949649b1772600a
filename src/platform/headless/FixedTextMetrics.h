#pragma once

#include "platform/TextMetrics.h"

namespace bf {

// Deterministic text metrics for tests: every character is half the font size wide and a line is
// one font size high.
class FixedTextMetrics : public TextMetrics {
public:
    float Width(std::string_view text, float fontSize) const override;
    float LineHeight(float fontSize) const override { return fontSize; }
};

} // namespace bf
