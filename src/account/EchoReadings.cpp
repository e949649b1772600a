/*
 * Decodes a text in each way that could change it and keeps, for every decoded byte, the range of
 * original bytes behind it. The constructor starts from the text itself, adds a JSON reading when
 * there is a backslash, then percent and form readings of both. AppendSpans searches all of these
 * and translates each hit back through the stored ranges, so the spans apply to the original text
 * whichever reading matched.
 */
#include "account/EchoReadings.h"

#include "common/HexDigits.h"
#include "common/Utf8.h"

namespace bf {

namespace {

// Decodes one JSON escape at text[at] == '\\' into out; returns the characters it took, or 0 when
// it is not one (a lone surrogate, too few digits, an unknown letter).
std::size_t JsonEscape(std::string_view text, std::size_t at, std::string& out) {
    if (at + 1 >= text.size()) {
        return 0;
    }
    switch (text[at + 1]) {
    case '"':
    case '\\':
    case '/':
        out += text[at + 1];
        return 2;
    case 'b':
        out += '\b';
        return 2;
    case 'f':
        out += '\f';
        return 2;
    case 'n':
        out += '\n';
        return 2;
    case 'r':
        out += '\r';
        return 2;
    case 't':
        out += '\t';
        return 2;
    case 'u':
        break;
    default:
        return 0;
    }
    unsigned code = 0;
    if (!HexDigits::Read(text, at + 2, 4, code)) {
        return 0;
    }
    // A low surrogate is valid only as the second half of a pair, which the branch below consumes
    // together with its first half.
    if (code >= 0xDC00 && code < 0xE000) {
        return 0;
    }
    if (code >= 0xD800 && code < 0xDC00) {
        unsigned low = 0;
        if (at + 7 >= text.size() || text[at + 6] != '\\' || text[at + 7] != 'u' ||
            !HexDigits::Read(text, at + 8, 4, low) || low < 0xDC00 || low >= 0xE000) {
            return 0;
        }
        Utf8::Append(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
        return 12;
    }
    Utf8::Append(out, code);
    return 6;
}

// Decodes %XX to one raw byte and returns 3, or 0 for a stray percent sign, which the caller then
// copies as it stands. Requires at to be inside the text.
std::size_t PercentEscape(std::string_view text, std::size_t at, std::string& out) {
    unsigned byte = 0;
    if (text[at] != '%' || !HexDigits::Read(text, at + 1, 2, byte)) {
        return 0;
    }
    out += static_cast<char>(byte);
    return 3;
}

bool HasAny(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

} // namespace

EchoReadings::EchoReadings(std::string_view text) {
    Reading raw;
    raw.text = std::string(text);
    raw.begin.resize(text.size());
    raw.end.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        raw.begin[i] = static_cast<std::uint32_t>(i);
        raw.end[i] = static_cast<std::uint32_t>(i + 1);
    }
    readings_.push_back(std::move(raw));
    // Only the readings the text can differ in are made.
    if (HasAny(text, "\\")) {
        readings_.push_back(Decoded(readings_[0], Code::Json));
    }
    // The count is taken before the loop appends, so percent and form readings are not themselves
    // decoded again. At most six readings result: two bases with two decodings each.
    const std::size_t decodedCount = readings_.size();
    for (std::size_t k = 0; k < decodedCount; ++k) {
        if (HasAny(readings_[k].text, "%")) {
            readings_.push_back(Decoded(readings_[k], Code::Percent));
        }
        if (HasAny(readings_[k].text, "+")) {
            readings_.push_back(Decoded(readings_[k], Code::Form));
        }
    }
}

// Walks the source once, taking either a whole escape or a single byte per turn. An escape is
// never shorter than the bytes it yields, so the reserved sizes suffice.
EchoReadings::Reading EchoReadings::Decoded(const Reading& source, Code code) {
    const std::string_view text = source.text;
    Reading reading;
    reading.text.reserve(text.size());
    reading.begin.reserve(text.size());
    reading.end.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t before = reading.text.size();
        std::size_t taken = 0;
        if (code == Code::Json && text[i] == '\\') {
            taken = JsonEscape(text, i, reading.text);
        } else if (code != Code::Json && text[i] == '%') {
            taken = PercentEscape(text, i, reading.text);
        } else if (code == Code::Form && text[i] == '+') {
            reading.text += ' ';
            taken = 1;
        }
        // Not an escape, or a malformed one: the byte is kept literally, which also guarantees
        // that the loop advances.
        if (taken == 0) {
            reading.text += text[i];
            taken = 1;
        }
        // Every byte an escape yields stands for the whole escape in the original text.
        const std::uint32_t first = source.begin[i];
        const std::uint32_t last = source.end[i + taken - 1];
        for (std::size_t k = before; k < reading.text.size(); ++k) {
            reading.begin.push_back(first);
            reading.end.push_back(last);
        }
        i += taken;
    }
    return reading;
}

// The spans come out grouped by reading, neither sorted nor merged, and a value spelt plainly can
// be reported once per reading. The empty value must return early, since the index of its last
// byte would underflow.
void EchoReadings::AppendSpans(std::string_view value, std::vector<Span>& spans) const {
    if (value.empty()) {
        return;
    }
    for (const auto& reading : readings_) {
        for (auto at = reading.text.find(value); at != std::string::npos;
             at = reading.text.find(value, at + 1)) {
            spans.emplace_back(reading.begin[at], reading.end[at + value.size() - 1]);
        }
    }
}

// The views point into this object's strings and must not outlive it.
std::vector<std::string_view> EchoReadings::Texts() const {
    std::vector<std::string_view> texts;
    for (const auto& reading : readings_) {
        texts.emplace_back(reading.text);
    }
    return texts;
}

} // namespace bf
