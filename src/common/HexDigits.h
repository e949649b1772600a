#pragma once

#include <string>

namespace bf {

// Hexadecimal digits for %-escapes: the uppercase digit of a value 0 to 15, and the value of a digit.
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

// Appends a byte as "%" and its two uppercase digits.
inline void AppendPercentEscape(std::string& out, unsigned char byte) {
    out += '%';
    out += Upper[byte >> 4];
    out += Upper[byte & 0x0F];
}

} // namespace HexDigits

} // namespace bf
