#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bf {

// Cuts a byte stream into lines. A line ends at LF, at CR, or at CR LF (the pair counts as one
// terminator even when the two bytes arrive in separate chunks); the terminator is not part of the
// line. A UTF-8 byte-order mark at the very start of the stream is skipped. Bytes are passed
// through unchanged. A line that grows past the length limit without a terminator puts the splitter
// into the overflowed state, in which it yields nothing more.
class LineSplitter {
public:
    // The longest line accepted by default: 1 MiB, terminator not counted.
    static constexpr std::size_t DefaultMaxLineLength = std::size_t{1} << 20;

    explicit LineSplitter(std::size_t maxLineLength = DefaultMaxLineLength);

    // Adds received bytes; invalidates every line returned so far.
    void Append(std::string_view bytes);

    // The next complete line, if one is buffered; valid until the next Append or Finish.
    std::optional<std::string_view> Next();

    // At the end of the stream: the unterminated rest, if any bytes of it remain. Call after Next
    // has returned nothing.
    std::optional<std::string_view> Finish();

    // Whether a line exceeded the limit; once set, Next and Finish return nothing.
    bool Overflowed() const { return overflowed_; }

    std::size_t MaxLineLength() const { return maxLineLength_; }

private:
    std::size_t maxLineLength_;
    std::string buffer_;
    std::size_t start_ = 0;     // first byte of the current line in buffer_
    std::size_t scanned_ = 0;   // bytes from start_ already known to hold no terminator
    bool atStreamStart_ = true; // the byte-order mark may still come
    bool skipLf_ = false;       // the last line ended at CR, so a following LF belongs to it
    bool overflowed_ = false;
};

} // namespace bf
