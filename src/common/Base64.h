#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bf {

// Base64 in its two alphabets: the standard one of PEM files ("+", "/", "=" padding) and the URL-safe
// one of invite links ("-", "_", no padding).
class Base64 {
public:
    static std::string Encode(std::string_view bytes);
    static std::string EncodeUrl(std::string_view bytes);

    // The bytes, or nothing when the text holds a character outside the alphabet, padding anywhere
    // but the end, or a length no encoding gives. Decode skips line breaks (PEM bodies have them).
    static std::optional<std::string> Decode(std::string_view text);
    static std::optional<std::string> DecodeUrl(std::string_view text);
};

} // namespace bf
