/*
 * Walks the text one UTF-8 sequence at a time, copying what may pass and giving up at the first
 * control character.
 */
#include "server/game/ChatFilter.h"

#include "common/Utf8.h"

namespace bfs {

namespace {

bool IsControl(char32_t code) {
    return (code < 0x20 && code != U'\t') || (code >= 0x7F && code <= 0x9F);
}

// U+202A..U+202E (embeddings and overrides) and U+2066..U+2069 (isolates).
bool IsBidiControl(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::optional<std::string> ChatFilter::Clean(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        const auto length = bf::Utf8::SequenceLength(text, code);
        // A length of 0 has to end the walk, since removing nothing would repeat it forever.
        if (length == 0 || IsControl(code)) {
            return std::nullopt;
        }
        if (!IsBidiControl(code)) {
            kept.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    // Text made only of bidirectional controls ends up empty, not refused.
    return kept;
}

} // namespace bfs
