#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace bf {

// The field layer of game-server lines, shared by the client, the server and its bots. A line is a
// command word, then fields separated by single spaces.
//
// Reading is strict: integers are decimal, may carry a sign and white space around them; booleans
// are "true" or "false" in any letter case, with white space around them. Anything else is
// malformed and throws std::invalid_argument. Booleans are written "True" or "False".
class ProtocolFields {
public:
    // A line cut at its first space: the command word, and the text after that space (absent when
    // the line has no space, empty when it ends in its first space).
    struct CutLine {
        std::string_view command;
        std::optional<std::string_view> rest;
    };

    static int ParseInt(std::string_view field);
    static bool ParseBool(std::string_view field);
    static const char* BoolWord(bool value) { return value ? "True" : "False"; }

    static CutLine Cut(std::string_view line);

    // Calls `take` with each field of `text`, split at every space: two spaces in a row, or a space
    // at either end, give an empty field; an empty text is one empty field. The views point into
    // `text`.
    template <typename Take> static void ForEachField(std::string_view text, Take&& take) {
        // Fields are short: one pass over the bytes beats a search per field.
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') {
                take(text.substr(start, i - start));
                start = i + 1;
            }
        }
        take(text.substr(start));
    }

    // The fields of `text` as ForEachField gives them. Split on a whole line gives the command word
    // first, then its fields.
    static std::vector<std::string_view> Split(std::string_view text);
};

} // namespace bf
