/*
 * Turns each log line into visible text and writes it to the C stream. Escaped walks the line byte
 * by byte, leaves well-formed printable UTF-8 alone and spells out the rest; Write sends the
 * outcome, a line break and a flush under one lock.
 */
#include "platform/StreamLog.h"

#include "common/HexDigits.h"
#include "common/Utf8.h"

namespace bf {

namespace {

// The high half of the byte picks the first digit and the low half the second: 0x1B becomes \x1B.
void AppendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += HexDigits::Upper[byte >> 4];
    out += HexDigits::Upper[byte & 0x0F];
}

// An ASCII byte as it stands, or its escape when it is a control character.
void AppendAscii(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        if (byte < 0x20 || byte == 0x7F) {
            AppendByteEscape(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
}

} // namespace

std::string StreamLog::Escaped(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80) {
            AppendAscii(out, byte);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = Utf8::SequenceLength(line.substr(i), code);
        if (length == 0) {
            // Only this byte is escaped, so decoding resumes at the very next one and a valid
            // character after it survives.
            AppendByteEscape(out, byte);
            ++i;
            continue;
        }
        // The C1 controls (U+0080 to U+009F) are control characters to a terminal too.
        const bool control = code <= 0x9F;
        // All bytes of a C1 control are escaped: U+0085, stored as C2 85, becomes \xC2\x85.
        for (std::size_t k = 0; k < length; ++k) {
            if (control) {
                AppendByteEscape(out, static_cast<unsigned char>(line[i + k]));
            } else {
                out += line[i + k];
            }
        }
        i += length;
    }
    return out;
}

void StreamLog::Write(std::string_view line) {
    const std::string escaped = Escaped(line);
    // Taken after escaping, so other threads wait only for the output itself.
    std::lock_guard lock(mutex_);
    std::fwrite(escaped.data(), 1, escaped.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

} // namespace bf
