/*
 * Converts free text to and from form-URL encoding in one pass over the bytes, without state, so
 * that decoding an encoded text gives back the same bytes.
 */
#include "common/FormUrlCodec.h"

#include "common/HexDigits.h"

namespace bf {

namespace {

bool KeptAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '!' || c == '*' || c == '(' || c == ')';
}

} // namespace

std::string FormUrlCodec::Encode(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (KeptAsIs(c)) {
            encoded.push_back(raw);
        } else if (c == ' ') {
            // A plus sign in the text is not among the kept characters and goes out as "%2B", so a
            // bare "+" can only mean a space.
            encoded.push_back('+');
        } else {
            HexDigits::AppendPercentEscape(encoded, c);
        }
    }
    return encoded;
}

std::string FormUrlCodec::Decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded.push_back(' ');
            continue;
        }
        // The bound makes sure both digits exist: in "%4" the percent sign is copied as it stands.
        // "%2B" gives 2 * 16 + 11 = 43, a plus sign.
        if (c == '%' && i + 2 < text.size() && HexDigits::ValueOf(text[i + 1]) >= 0 &&
            HexDigits::ValueOf(text[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(HexDigits::ValueOf(text[i + 1]) * 16 + HexDigits::ValueOf(text[i + 2])));
            i += 2;
            continue;
        }
        decoded.push_back(c);
    }
    return decoded;
}

} // namespace bf
