#pragma once

#include "platform/Component.h"

#include <string>

namespace bf {

class ImageDisplay;
class TextDisplay;

// One speech bubble of the chat panel, sized to its text. The bubble's object stands on the bubble's
// lower edge, so that its vertical position inside the chat's holder is that of its bottom.
class ChatBubble : public Component {
public:
    // The height the background adds to the text's: the bubble's margins above and below it.
    static constexpr float BackgroundMargin = 47.1f;

    // The bubble's background, whose height follows the text; part of the bubble template.
    ImageDisplay* BubbleImage = nullptr;
    // The bubble's text, wrapped into the bubble's width; part of the bubble template.
    TextDisplay* TextMesh = nullptr;

    // Sets the text, fits the background to it and returns the bubble's height.
    float setText(const std::string& value);

    // The height of the laid-out text: 0 without lines, else from the top of the first line to the
    // bottom of the last.
    float GetTextHeight() const;
};

} // namespace bf
