#include "account/ReplyMask.h"

#include "common/HexDigits.h"

#include <nlohmann/json.hpp>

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

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool ReadHex4(std::string_view text, std::size_t at, unsigned& code) {
    if (at + 4 > text.size()) {
        return false;
    }
    code = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const int digit = HexDigits::ValueOf(text[k]);
        if (digit < 0) {
            return false;
        }
        code = (code << 4) | static_cast<unsigned>(digit);
    }
    return true;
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
            if (!ReadHex4(inner, i + 1, code)) {
                out += e;
                break;
            }
            i += 4;
            unsigned low = 0;
            if (code >= 0xD800 && code < 0xDC00 && i + 2 < inner.size() && inner[i + 1] == '\\' &&
                inner[i + 2] == 'u' && ReadHex4(inner, i + 3, low) && low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            AppendUtf8(out, code);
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
// bare word ending at a separator or white space.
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
    std::size_t i = start;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !IsSpace(text[i])) {
        ++i;
    }
    return i;
}

std::string JsonEscaped(const std::string& value, bool asciiOnly) {
    const auto quoted =
        nlohmann::json(value).dump(-1, ' ', asciiOnly, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// The forms in which a secret may stand in a text: as is, JSON-escaped, with escaped slashes.
std::vector<std::string> Spellings(const std::string& secret) {
    std::vector<std::string> forms{secret, JsonEscaped(secret, false), JsonEscaped(secret, true)};
    const auto count = forms.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::string slashed;
        for (const char c : forms[k]) {
            slashed += c == '/' ? std::string("\\/") : std::string(1, c);
        }
        forms.push_back(std::move(slashed));
    }
    return forms;
}

void ReplaceAll(std::string& text, const std::string& what, std::string_view with) {
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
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
        auto value = text.substr(k, valueEnd - k);
        if (!value.empty() && value.front() == '"') {
            value.remove_prefix(1);
            if (!value.empty() && value.back() == '"') {
                value.remove_suffix(1);
            }
            found.push_back(Unescape(value));
        }
        found.emplace_back(value);
        hiddenUntil = std::max(hiddenUntil, valueEnd);
        i = container ? k + 1 : valueEnd;
    }

    std::vector<std::string> forms;
    for (const auto& secret : found) {
        if (secret.empty()) {
            continue;
        }
        for (auto& form : Spellings(secret)) {
            forms.push_back(std::move(form));
        }
    }
    // Longer spellings first, so a secret that contains another is masked whole.
    std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    for (const auto& form : forms) {
        if (!form.empty()) {
            ReplaceAll(out, form, Placeholder);
        }
    }
    return out;
}

} // namespace bf
