/*
 * Converts between bytes and base64 text through one encoder and one decoder, each handed the
 * alphabet to use. Encoding packs three bytes into 24 bits and cuts them into four digits;
 * decoding collects six bits a digit and emits a byte whenever eight are waiting. The public
 * methods only choose the alphabet and whether padding applies.
 */
#include "common/Base64.h"

#include <array>

namespace bf {

namespace {

constexpr std::string_view Standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view UrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string EncodeWith(std::string_view bytes, std::string_view alphabet, bool pad) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, the padded length.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep a byte from 0x80 up from being sign-extended, which would set bits above
        // its own place.
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) {
            out += alphabet[(value >> shift) & 0x3F];
        }
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One left-over byte makes two digits, two make three, with the missing low bits as zero.
        // "M" (0x4D) gives digits 19 and 16, so "TQ", then two "=" when padding.
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += alphabet[(value >> 18) & 0x3F];
        out += alphabet[(value >> 12) & 0x3F];
        if (rest == 2) {
            out += alphabet[(value >> 6) & 0x3F];
        }
        if (pad) {
            out.append(3 - rest, '=');
        }
    }
    return out;
}

// The standard alphabet's text may be padded and broken into lines (PEM); the URL-safe one is neither.
std::optional<std::string> DecodeWith(std::string_view text, std::string_view alphabet, bool pem) {
    std::array<int, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    std::string out;
    unsigned value = 0;
    int bits = 0;
    std::size_t digits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (pem && (c == '\n' || c == '\r')) {
            continue;
        }
        if (pem && c == '=') {
            ++padding;
            continue;
        }
        const int digit = values[static_cast<unsigned char>(c)];
        // Any digit after an "=" is refused, so padding can stand only at the end.
        if (digit < 0 || padding > 0) {
            return std::nullopt;
        }
        ++digits;
        // The mask stops old bits piling up over a long text; at most 12 bits are ever waiting
        // here.
        value = (value << 6 | static_cast<unsigned>(digit)) & 0xFFFFFF;
        bits += 6;
        // "TQ" supplies 12 bits: one byte goes out and the last 4 bits are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    // One digit alone in its group carries no whole byte; padding, when there is any, fills the group.
    if (digits % 4 == 1 || (padding > 0 && (digits + padding) % 4 != 0) || padding > 2) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::string Base64::Encode(std::string_view bytes) {
    return EncodeWith(bytes, Standard, true);
}

std::string Base64::EncodeUrl(std::string_view bytes) {
    return EncodeWith(bytes, UrlSafe, false);
}

std::optional<std::string> Base64::Decode(std::string_view text) {
    return DecodeWith(text, Standard, true);
}

std::optional<std::string> Base64::DecodeUrl(std::string_view text) {
    return DecodeWith(text, UrlSafe, false);
}

} // namespace bf
