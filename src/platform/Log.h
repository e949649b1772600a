#pragma once

#include <string_view>

namespace bf {

// The one log of plain text lines. Implementations are safe to call from any thread.
class Log {
public:
    virtual ~Log() = default;

    // Appends one line; the text carries no line break of its own.
    virtual void Write(std::string_view line) = 0;
};

} // namespace bf
