#pragma once

#include "platform/Clipboard.h"

namespace bf {

// The desktop's clipboard through SDL (the X11 or Wayland selection that Ctrl+V pastes).
class SdlClipboard : public Clipboard {
public:
    std::string Text() const override;
};

} // namespace bf
