#pragma once

#include "platform/Component.h"

#include <string>

namespace bf {

class TextDisplay;

// Keeps a text inside a width: a wrapped text's word longer than its wrap width, or a one-line
// caption longer than its button, would stand out past the box's edge (over whatever lies beside
// it), so while the text holds such a line its font is made just small enough for that line to fit.
// Other text keeps the full size. Checked once per frame, when the text has changed.
class ShrinkToFit : public Component {
public:
    // The text kept in its box, and its font size when nothing is too long.
    TextDisplay* text = nullptr;
    float fullSize = 0;
    // The width to fit in; 0: the text's wrap width.
    float width = 0;
    // The least size it shrinks to, however long the text: past it the text stays readable and
    // runs over its box instead.
    float minSize = 0;

protected:
    void Update() override;

private:
    std::string fitted_;
    bool fittedOnce_ = false;
};

} // namespace bf
