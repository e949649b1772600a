#pragma once

#include <string>

namespace bf {

// The system's clipboard, read as text (what Ctrl+V would paste).
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // The clipboard's text in UTF-8; empty when it holds no text.
    virtual std::string Text() const = 0;
};

} // namespace bf
