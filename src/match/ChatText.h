#pragma once

#include <string>
#include <string_view>

namespace bf {

// Chat text from the opponent as the panel draws it.
class ChatText {
public:
    // The text with every control character but tab (C0, DEL, the C1 range), every bidirectional
    // override or isolate (U+202A to U+202E, U+2066 to U+2069) and every byte that is not part of
    // well-formed UTF-8 drawn as a visible escape: "\n" and "\r" for the line breaks, "\x" and two
    // uppercase hexadecimal digits for any other byte, "\u" and four for the bidirectional marks.
    // So a line cannot break the bubble, move the cursor or reorder the text drawn after it.
    static std::string Visible(std::string_view text);
};

} // namespace bf
