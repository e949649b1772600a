#include "ui/ShrinkToFit.h"

#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/TextMetrics.h"

#include <algorithm>

namespace bf {

void ShrinkToFit::Update() {
    if (text == nullptr || text->wrapWidth <= 0 || (fittedOnce_ && text->Text() == fitted_)) {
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
    text->fontSize = widest > text->wrapWidth ? fullSize * text->wrapWidth / widest : fullSize;
}

} // namespace bf
