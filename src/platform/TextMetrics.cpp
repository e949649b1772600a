/*
 * Breaks text into lines greedily, using the Width and LineHeight that a subclass supplies. Wrap
 * splits at line breaks first, then fills each line word by word; LaidOutHeight multiplies the
 * number of lines by the line height.
 */
#include "platform/TextMetrics.h"

namespace bf {

std::vector<std::string> TextMetrics::Wrap(std::string_view text, float fontSize, float width) const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        const auto paragraph = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        std::string line;
        std::size_t position = 0;
        // The bound includes the size itself, so an empty paragraph still yields one empty word
        // and thus one line.
        while (position <= paragraph.size()) {
            const auto space = paragraph.find(' ', position);
            const auto word = paragraph.substr(position, space == std::string_view::npos ? paragraph.npos
                                                                                         : space - position);
            const std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            // An empty line takes any word, however wide. If each character is 1 wide and the
            // width is 5, "aa bb cc" gives "aa bb" (exactly 5 fits) and "cc".
            if (width > 0 && !line.empty() && Width(candidate, fontSize) > width) {
                lines.push_back(line);
                line = std::string(word);
            } else {
                line = candidate;
            }
            if (space == std::string_view::npos) {
                break;
            }
            position = space + 1;
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

float TextMetrics::LaidOutHeight(std::string_view text, float fontSize, float width) const {
    // Wrap returns one empty line for empty text, which would otherwise count as a full line
    // height.
    if (text.empty()) {
        return 0;
    }
    return static_cast<float>(Wrap(text, fontSize, width).size()) * LineHeight(fontSize);
}

} // namespace bf
