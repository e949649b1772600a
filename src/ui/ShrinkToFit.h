#pragma once

#include "platform/Component.h"

#include <string>

namespace bf {

class TextDisplay;

// Keeps a wrapped text inside its wrap width: a word longer than the width would stand out past
// the box's edge (over whatever lies beside it), so while the text holds one, its font is made
// just small enough for that word to fit. Other text keeps the full size. Checked once per frame,
// when the text has changed.
class ShrinkToFit : public Component {
public:
    // The text kept in its box, and its font size when nothing is too long.
    TextDisplay* text = nullptr;
    float fullSize = 0;

protected:
    void Update() override;

private:
    std::string fitted_;
    bool fittedOnce_ = false;
};

} // namespace bf
