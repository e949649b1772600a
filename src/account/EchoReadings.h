#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bf {

// The ways a peer may spell a value it echoes inside a text: as it stands, JSON-escaped (\uXXXX
// in either case of hex digits, \/ and the short escapes), percent-encoded (%XX in either case),
// form-URL-encoded ("+" for a space as well), and a JSON string holding a percent or form
// encoding. Each reading is the text decoded one way, and knows which bytes of the text each of
// its bytes came from, so that a value found in any reading can be cut out of the text itself.
class EchoReadings {
public:
    // A range of the text: [first, second).
    using Span = std::pair<std::size_t, std::size_t>;

    explicit EchoReadings(std::string_view text);

    // Appends the range of the text behind every occurrence of the value in any reading
    // (occurrences may overlap). An empty value occurs nowhere.
    void AppendSpans(std::string_view value, std::vector<Span>& spans) const;

    // The decoded texts: the text itself first, then the other readings.
    std::vector<std::string_view> Texts() const;

private:
    struct Reading {
        std::string text;
        // For each byte of text, the range of the original text it was decoded from.
        std::vector<std::uint32_t> begin;
        std::vector<std::uint32_t> end;
    };

    enum class Code { Json, Percent, Form };

    // The reading made by decoding another reading's text, its ranges mapped through to the original.
    static Reading Decoded(const Reading& source, Code code);

    std::vector<Reading> readings_;
};

} // namespace bf
