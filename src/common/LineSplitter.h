#pragma once

#include <cstddef>
#include <optional>
#include <span>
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

    // Room for up to `count` more bytes at the end of the buffer, so that a reader can receive
    // straight into it instead of copying; Commit then adds the bytes written. Invalidates every
    // line returned so far.
    std::span<char> Space(std::size_t count);
    void Commit(std::size_t count);

    // The next complete line, if one is buffered; valid until the next Append or Finish.
    std::optional<std::string_view> Next();

    // At the end of the stream: the unterminated rest, if any bytes of it remain. Call after Next
    // has returned nothing.
    std::optional<std::string_view> Finish();

    // Whether a line exceeded the limit; once set, Next and Finish return nothing.
    bool Overflowed() const { return overflowed_; }

    std::size_t MaxLineLength() const { return maxLineLength_; }

private:
    // Where the next occurrence of one terminator byte was found, so that bytes searched once are
    // not searched again: a stream of LF lines never rescans for CR, nor a stream of CR lines for LF.
    struct Search {
        std::size_t at = std::string::npos; // index in buffer_, or npos: none in [.., searchedTo)
        std::size_t searchedTo = 0;
    };
    std::size_t Find(char byte, Search& search);
    static void Shift(Search& search, std::size_t by);
    void Overflow();

    std::size_t maxLineLength_;
    std::string buffer_;    // storage; only [0, end_) holds received bytes
    std::size_t end_ = 0;   // one past the last received byte in buffer_
    std::size_t start_ = 0; // first byte of the current line in buffer_
    Search lf_;
    Search cr_;
    bool atStreamStart_ = true; // the byte-order mark may still come
    bool skipLf_ = false;       // the last line ended at CR, so a following LF belongs to it
    bool overflowed_ = false;
};

} // namespace bf
