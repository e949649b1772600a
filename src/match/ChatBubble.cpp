#include "match/ChatBubble.h"

#include "platform/Displays.h"
#include "platform/GameObject.h"

#include <stdexcept>

namespace bf {

float ChatBubble::setText(const std::string& value) {
    if (BubbleImage == nullptr || TextMesh == nullptr) {
        throw std::logic_error("chat bubble without background or text");
    }
    TextMesh->SetText(value);
    const float height = GetTextHeight() + BackgroundMargin;
    BubbleImage->SetSize({BubbleImage->Size().x, height});
    // Images are drawn centred on their objects: lift the background and the text by half the
    // height so that the bubble grows upward from its lower edge.
    auto& background = BubbleImage->Object();
    if (&background != &Object()) {
        const auto at = background.LocalPosition();
        background.SetLocalPosition({at.x, height / 2, at.z});
    }
    auto& text = TextMesh->Object();
    if (&text != &Object()) {
        const auto at = text.LocalPosition();
        text.SetLocalPosition({at.x, height / 2, at.z});
    }
    return height;
}

float ChatBubble::GetTextHeight() const {
    return TextMesh == nullptr ? 0 : TextMesh->LaidOutHeight();
}

} // namespace bf
