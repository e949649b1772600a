#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bf {

// Hexadecimal digits for %-escapes and \u escapes: the uppercase digit of a value 0 to 15, the value
// of a digit, and a run of digits read.
namespace HexDigits {

inline constexpr char Upper[] = "0123456789ABCDEF";

// The value of a hexadecimal digit in either case, or -1 for any other character.
constexpr int ValueOf(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads `digits` hexadecimal digits of text from `at` into value; false when text is shorter or
// holds another character there.
inline bool Read(std::string_view text, std::size_t at, std::size_t digits, unsigned& value) {
    if (at + digits > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t k = at; k < at + digits; ++k) {
        const int digit = ValueOf(text[k]);
        if (digit < 0) {
            return false;
        }
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return true;
}

// Appends a byte as "%" and its two uppercase digits.
inline void AppendPercentEscape(std::string& out, unsigned char byte) {
    out += '%';
    out += Upper[byte >> 4];
    out += Upper[byte & 0x0F];
}

} // namespace HexDigits

} // namespace bf
