// libFuzzer target: the form-URL codec. Any bytes, encoded, hold only the kept characters, "+" and
// "%" escapes in uppercase hexadecimal, and decode back to themselves; the input read as encoded
// text decodes without fault, to no more bytes than it has, and once decoded it is a fixed point of
// encoding then decoding.
#include "common/FormUrlCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "FormUrlCodecFuzz: %s (input of %zu bytes)\n", what, input.size());
    std::abort();
}

bool Kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.!*()").find(c) != std::string_view::npos;
}

bool UpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The shape of an encoded text, checked without the codec: kept characters, "+", and "%" with two
// uppercase hexadecimal digits that name a byte the encoder must escape.
bool WellEncoded(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (Kept(c) || c == '+') {
            continue;
        }
        if (c != '%' || i + 2 >= text.size() || !UpperHex(text[i + 1]) || !UpperHex(text[i + 2])) {
            return false;
        }
        const auto hex = [](char d) { return d <= '9' ? d - '0' : d - 'A' + 10; };
        const char byte = static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        if (Kept(byte) || byte == ' ') {
            return false;
        }
        i += 2;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string encoded = bf::FormUrlCodec::Encode(input);
    if (encoded.find(' ') != std::string::npos || !WellEncoded(encoded)) {
        Fail("the encoding holds a byte outside its alphabet", input);
    }
    if (bf::FormUrlCodec::Decode(encoded) != input) {
        Fail("the encoding does not decode back to the text", input);
    }

    const std::string decoded = bf::FormUrlCodec::Decode(input);
    if (decoded.size() > input.size()) {
        Fail("decoding made the text longer", input);
    }
    if (bf::FormUrlCodec::Decode(bf::FormUrlCodec::Encode(decoded)) != decoded) {
        Fail("a decoded text does not survive encoding and decoding", input);
    }
    // A text the encoder could have written decodes to what encodes to it again.
    if (WellEncoded(input) && bf::FormUrlCodec::Encode(decoded) != input) {
        Fail("a well-formed encoding is not the encoding of what it decodes to", input);
    }
    return 0;
}
