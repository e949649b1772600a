/*
 * Rewrites a chat line in one pass, decoding one UTF-8 sequence at a time and either copying it
 * unchanged or appending an escape built by the helpers.
 */
#include "match/ChatText.h"

#include "common/HexDigits.h"
#include "common/Utf8.h"

namespace bf {

namespace {

void AppendHex(std::string& out, unsigned value, int digits) {
    // Highest digit first: 0x202E with 4 digits shifts by 12, 8, 4 and 0, giving "202E".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += HexDigits::Upper[(value >> shift) & 0xF];
    }
}

void AppendByteEscape(std::string& out, unsigned char byte) {
    if (byte == '\n') {
        out += "\\n";
    } else if (byte == '\r') {
        out += "\\r";
    } else {
        out += "\\x";
        AppendHex(out, byte, 2);
    }
}

bool IsBidiControl(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string ChatText::Visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        const std::size_t length = Utf8::SequenceLength(text.substr(i), code);
        if (length == 0) {
            AppendByteEscape(out, static_cast<unsigned char>(text[i]));
            // Skips a single byte, so a well-formed character right after a broken one is still
            // decoded.
            ++i;
            continue;
        }
        // Tests the decoded code point, since bytes 0x80 to 0x9F also occur inside ordinary
        // characters.
        const bool control = (code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0x9F);
        if (control) {
            // A C1 control is two bytes in UTF-8; each is shown.
            for (std::size_t k = 0; k < length; ++k) {
                // U+0085 comes out as "\xC2\x85".
                AppendByteEscape(out, static_cast<unsigned char>(text[i + k]));
            }
        } else if (IsBidiControl(code)) {
            out += "\\u";
            // Four digits are enough: the bidirectional marks end at U+2069.
            AppendHex(out, static_cast<unsigned>(code), 4);
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

} // namespace bf
