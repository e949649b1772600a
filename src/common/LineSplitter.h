#pragma once

#include <cstddef>
#include <cstring>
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
    std::optional<std::string_view> Next() {
        // The common case, inline: past the stream's start, no CR pending or left in the buffered
        // bytes, and the next LF close enough. Anything else takes the general path.
        if (!atStreamStart_ && !skipLf_ && !overflowed_ && cr_.at == std::string::npos &&
            cr_.searchedTo == end_ && (lf_.at == std::string::npos || lf_.at < start_) && start_ < end_) {
            const char* base = buffer_.data();
            if (const void* found = std::memchr(base + start_, '\n', end_ - start_)) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
                lf_ = Search{at, end_};
                if (at - start_ <= maxLineLength_) {
                    const std::string_view line(base + start_, at - start_);
                    start_ = at + 1;
                    return line;
                }
            } else {
                lf_ = Search{std::string::npos, end_};
            }
        }
        return NextGeneral();
    }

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
    std::optional<std::string_view> NextGeneral();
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
