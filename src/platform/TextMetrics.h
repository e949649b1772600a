#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bf {

// How text is laid out: widths of runs and the height of text wrapped into a width.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;

    // Width of one line of text at a font size, in world units.
    virtual float Width(std::string_view text, float fontSize) const = 0;

    // Distance between the baselines of two lines at a font size, in world units.
    virtual float LineHeight(float fontSize) const = 0;

    // The lines of the text wrapped at word boundaries into a width (0: no wrapping); explicit
    // line breaks are kept; a word longer than the width stands on a line of its own.
    std::vector<std::string> Wrap(std::string_view text, float fontSize, float width) const;

    // Height of the laid-out lines of the text for a width.
    float LaidOutHeight(std::string_view text, float fontSize, float width) const;
};

} // namespace bf
