#pragma once

#include <string_view>

namespace bf {

// Strict reading of the numbers and booleans in game-server lines. Integers are decimal, may carry
// a sign and white space around them; booleans are "true" or "false" in any letter case, with white
// space around them. Anything else is malformed and throws std::invalid_argument.
class ProtocolFields {
public:
    static int ParseInt(std::string_view field);
    static bool ParseBool(std::string_view field);
};

} // namespace bf
