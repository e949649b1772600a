#include "account/ReplyMask.h"

#include "account/EchoReadings.h"
#include "common/HexDigits.h"
#include "common/Utf8.h"

#include <algorithm>
#include <cctype>

namespace bf {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the quoted string starting at `start` (one past its closing quote, or the text's end).
std::size_t StringEnd(std::string_view text, std::size_t start) {
    std::size_t i = start + 1;
    while (i < text.size()) {
        if (text[i] == '\\') {
            i += 2;
        } else if (text[i] == '"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

// The content of a quoted string with its escapes resolved (best effort for malformed text).
std::string Unescape(std::string_view inner) {
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\' || i + 1 >= inner.size()) {
            out += inner[i];
            continue;
        }
        const char e = inner[++i];
        switch (e) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            unsigned code = 0;
            if (!HexDigits::Read(inner, i + 1, 4, code)) {
                out += e;
                break;
            }
            i += 4;
            unsigned low = 0;
            if (code >= 0xD800 && code < 0xDC00 && i + 2 < inner.size() && inner[i + 1] == '\\' &&
                inner[i + 2] == 'u' && HexDigits::Read(inner, i + 3, 4, low) && low >= 0xDC00 &&
                low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            Utf8::Append(out, code);
            break;
        }
        default:
            out += e;
            break;
        }
    }
    return out;
}

// The end of the JSON-like value starting at `start`: a string, a balanced object or array, or a
// bare word ending at a separator, a quote or white space.
std::size_t ValueEnd(std::string_view text, std::size_t start) {
    if (start >= text.size()) {
        return start;
    }
    const char first = text[start];
    if (first == '"') {
        return StringEnd(text, start);
    }
    if (first == '{' || first == '[') {
        int depth = 0;
        std::size_t i = start;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = StringEnd(text, i);
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
            ++i;
        }
        return text.size();
    }
    // A bare word (a number, true, false, null) cannot hold a quote either: one ends it, so that in
    // broken text the word stops before the next string.
    std::size_t i = start;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != '"' &&
           !IsSpace(text[i])) {
        ++i;
    }
    return i;
}

// A value to mask wherever else it stands: as written and, for a string, also its content with
// the escapes resolved.
void AppendValue(std::string_view value, std::vector<std::string>& found) {
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        if (!value.empty() && value.back() == '"') {
            value.remove_suffix(1);
        }
        found.push_back(Unescape(value));
    }
    found.emplace_back(value);
}

bool IsWordByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The values of "session" keys wherever they stand in a text, whether or not it is well-formed
// JSON: after every quoted "session" followed by a colon, and after every session= of a form. A
// stray quote earlier in the text cannot hide them, as it can from a reading of the whole text.
void AppendLooseSessionValues(std::string_view text, std::vector<std::string>& found) {
    constexpr std::string_view key = "\"session\"";
    for (auto at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        std::size_t k = at + key.size();
        while (k < text.size() && IsSpace(text[k])) {
            ++k;
        }
        if (k >= text.size() || text[k] != ':') {
            continue;
        }
        ++k;
        while (k < text.size() && IsSpace(text[k])) {
            ++k;
        }
        if (k >= text.size() || text[k] == '{' || text[k] == '[') {
            continue; // a container is read for the keys inside it, which this search finds too
        }
        AppendValue(text.substr(k, ValueEnd(text, k) - k), found);
    }
    constexpr std::string_view field = "session=";
    for (auto at = text.find(field); at != std::string_view::npos; at = text.find(field, at + 1)) {
        if (at > 0 && IsWordByte(text[at - 1])) {
            continue;
        }
        const auto start = at + field.size();
        const auto end = std::min(text.find_first_of("&=\"' \t\r\n<>;,", start), text.size());
        found.emplace_back(text.substr(start, end - start));
    }
}

// The text with every range in which one of the values is spelled, in any reading, replaced by
// one placeholder; overlapping and touching ranges become one.
std::string MaskSpelled(const std::string& text, const std::vector<std::string>& values) {
    const EchoReadings readings(text);
    std::vector<EchoReadings::Span> spans;
    for (const auto& value : values) {
        readings.AppendSpans(value, spans);
    }
    if (spans.empty()) {
        return text;
    }
    std::sort(spans.begin(), spans.end());
    std::string out;
    out.reserve(text.size());
    std::size_t written = 0;
    for (std::size_t k = 0; k < spans.size();) {
        const std::size_t first = spans[k].first;
        std::size_t last = spans[k].second;
        for (++k; k < spans.size() && spans[k].first <= last; ++k) {
            last = std::max(last, spans[k].second);
        }
        out.append(text, written, first - written);
        out += ReplyMask::Placeholder;
        written = last;
    }
    out.append(text, written, std::string::npos);
    return out;
}

} // namespace

std::string ReplyMask::Mask(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out;
    out.reserve(text.size());
    std::vector<std::string> found(secrets.begin(), secrets.end());
    // A masked object or array is still read for the "session" values inside it, whose other
    // occurrences must be masked too, but none of it is written out.
    std::size_t hiddenUntil = 0;
    auto append = [&](std::size_t from, std::size_t to) {
        from = std::max(from, hiddenUntil);
        if (from < to) {
            out.append(text.substr(from, to - from));
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            append(i, i + 1);
            ++i;
            continue;
        }
        const std::size_t end = StringEnd(text, i);
        const auto inner =
            text.substr(i + 1, end > i + 1 && text[end - 1] == '"' ? end - i - 2 : end - i - 1);
        append(i, end);
        i = end;
        std::size_t k = i;
        while (k < text.size() && IsSpace(text[k])) {
            ++k;
        }
        if (k >= text.size() || text[k] != ':' || Unescape(inner) != "session") {
            continue;
        }
        ++k;
        while (k < text.size() && IsSpace(text[k])) {
            ++k;
        }
        append(i, k);
        const bool hidden = k < hiddenUntil;
        if (!hidden) {
            out += '"';
            out += Placeholder;
            out += '"';
        }
        const bool container = k < text.size() && (text[k] == '{' || text[k] == '[');
        if (container && hidden) {
            // Already inside a masked value that reaches at least as far: read on inside it.
            i = k;
            continue;
        }
        const std::size_t valueEnd = ValueEnd(text, k);
        AppendValue(text.substr(k, valueEnd - k), found);
        hiddenUntil = std::max(hiddenUntil, valueEnd);
        i = container ? k + 1 : valueEnd;
    }

    // The same keys read loosely, in the text as it stands and in each of its decoded readings.
    const EchoReadings readings(text);
    for (const auto reading : readings.Texts()) {
        AppendLooseSessionValues(reading, found);
    }
    // A value is masked in its decoded readings too (a session string that holds "%2F" also as "/").
    for (std::size_t k = 0, count = found.size(); k < count; ++k) {
        const EchoReadings valueReadings(found[k]);
        for (const auto reading : valueReadings.Texts()) {
            found.emplace_back(reading);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out = MaskSpelled(out, found);
    return out;
}

} // namespace bf
