#include "platform/StreamLog.h"

#include "common/HexDigits.h"

namespace bf {

namespace {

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

// The length of the well-formed UTF-8 sequence at the start of text (shortest form, no surrogates,
// at most U+10FFFF), or 0 when it is not one.
std::size_t SequenceLength(std::string_view text, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < minimum || code > 0x10FFFF || surrogate ? 0 : length;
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
        const std::size_t length = SequenceLength(line.substr(i), code);
        if (length == 0) {
            AppendByteEscape(out, byte);
            ++i;
            continue;
        }
        // The C1 controls (U+0080 to U+009F) are control characters to a terminal too.
        const bool control = code <= 0x9F;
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
    std::lock_guard lock(mutex_);
    std::fwrite(escaped.data(), 1, escaped.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

} // namespace bf
