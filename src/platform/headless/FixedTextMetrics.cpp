#include "platform/headless/FixedTextMetrics.h"

namespace bf {

float FixedTextMetrics::Width(std::string_view text, float fontSize) const {
    // Count characters, not bytes: continuation bytes of UTF-8 add nothing.
    int characters = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++characters;
        }
    }
    return static_cast<float>(characters) * fontSize / 2;
}

} // namespace bf
