/*
 * Measures the wrapped lines at full size and scales the font by the widest, once per change of
 * text.
 */
#include "ui/ShrinkToFit.h"

#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/TextMetrics.h"

#include <algorithm>

namespace bf {

void ShrinkToFit::Update() {
    const float fit = width > 0 ? width : (text != nullptr ? text->wrapWidth : 0);
    if (text == nullptr || fit <= 0 || (fittedOnce_ && text->Text() == fitted_)) {
        return;
    }
    fitted_ = text->Text();
    fittedOnce_ = true;
    const auto& metrics = GetPlatform().textMetrics;
    float widest = 0;
    for (const auto& line : metrics.Wrap(fitted_, fullSize, text->wrapWidth)) {
        widest = std::max(widest, metrics.Width(line, fullSize));
    }
    // Widths grow in proportion to the font size.
    text->fontSize = widest > fit ? std::max(minSize, fullSize * fit / widest) : fullSize;
}

} // namespace bf
