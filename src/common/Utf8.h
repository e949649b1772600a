#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bf {

// Well-formed UTF-8 as both programs read it: shortest forms only, no surrogates, nothing above
// U+10FFFF. Text from a peer is checked with it before it is stored, shown or logged as it stands.
class Utf8 {
public:
    // The length of the well-formed sequence that text starts with (1 for an ASCII byte), with its
    // code point in code; 0, with code unspecified, when text is empty or does not start with one.
    static std::size_t SequenceLength(std::string_view text, char32_t& code);

    // Whether all of text is well-formed UTF-8.
    static bool IsValid(std::string_view text);

    // Whether a byte continues a sequence (10xxxxxx) rather than starting a character.
    static bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

    // The characters (code points) of a text, counting every byte that starts one.
    static std::size_t CharacterCount(std::string_view text);

    // Appends the UTF-8 bytes of a code point (a surrogate or a value above U+10FFFF is the
    // caller's to refuse: it is encoded as it stands).
    static void Append(std::string& out, char32_t code);
};

} // namespace bf
