#pragma once

#include "platform/Clipboard.h"

namespace bf {

// A clipboard that holds whatever a test puts in it.
class MemoryClipboard : public Clipboard {
public:
    std::string text;

    std::string Text() const override { return text; }
};

} // namespace bf
