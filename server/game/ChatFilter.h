#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bfs {

// What of a player's chat text the server passes on: text holding a control character other than
// tab (C0, DEL or C1: line breaks, NUL, the escape sequences that drive a terminal) is refused
// whole, and the bidirectional overrides and isolates, which make text read in another order than
// it was written, are taken out.
class ChatFilter {
public:
    // The text to relay, or nothing when it is refused. The text must be valid UTF-8.
    static std::optional<std::string> Clean(std::string_view text);
};

} // namespace bfs
