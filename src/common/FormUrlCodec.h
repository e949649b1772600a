#pragma once

#include <string>
#include <string_view>

namespace bf {

// Form-URL encoding of free text on the game-server link and in update addresses: the UTF-8 bytes,
// with letters, digits and "-", "_", ".", "!", "*", "(", ")" kept, a space as "+", and every other
// byte as "%" and two uppercase hexadecimal digits.
class FormUrlCodec {
public:
    // Encodes text so that it holds no space.
    static std::string Encode(std::string_view text);

    // Turns "+" into a space and "%" with two hexadecimal digits into that byte; a malformed escape
    // stays as it stands.
    static std::string Decode(std::string_view text);
};

} // namespace bf
