#include "net/LineSplitter.h"

#include <cstring>

namespace bf {

namespace {
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
} // namespace

LineSplitter::LineSplitter(std::size_t maxLineLength) : maxLineLength_(maxLineLength) {}

void LineSplitter::Append(std::string_view bytes) {
    if (overflowed_ || bytes.empty()) {
        return;
    }
    // Drop consumed bytes before growing, so the buffer stays about one line plus one chunk long.
    if (start_ > 0 && (start_ == buffer_.size() || start_ >= buffer_.size() / 2)) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<std::string_view> LineSplitter::Next() {
    if (overflowed_) {
        return std::nullopt;
    }
    if (atStreamStart_) {
        const std::string_view head(buffer_.data() + start_, buffer_.size() - start_);
        if (head.size() < ByteOrderMark.size() && ByteOrderMark.starts_with(head)) {
            return std::nullopt; // could still become the mark; wait for more bytes
        }
        if (head.starts_with(ByteOrderMark)) {
            start_ += ByteOrderMark.size();
        }
        atStreamStart_ = false;
    }
    if (skipLf_ && start_ < buffer_.size()) {
        skipLf_ = false;
        if (buffer_[start_] == '\n') {
            ++start_;
        }
    }

    const char* base = buffer_.data();
    const std::size_t from = start_ + scanned_;
    const std::size_t available = buffer_.size() - from;
    const char* lf = static_cast<const char*>(std::memchr(base + from, '\n', available));
    const std::size_t lfOffset = lf ? static_cast<std::size_t>(lf - base) : buffer_.size();
    const char* cr = static_cast<const char*>(std::memchr(base + from, '\r', lfOffset - from));
    const std::size_t end = cr ? static_cast<std::size_t>(cr - base) : lfOffset;

    if (end == buffer_.size()) {
        scanned_ = buffer_.size() - start_;
        if (scanned_ > maxLineLength_) {
            overflowed_ = true;
            buffer_.clear();
            start_ = scanned_ = 0;
        }
        return std::nullopt;
    }
    if (end - start_ > maxLineLength_) {
        overflowed_ = true;
        buffer_.clear();
        start_ = scanned_ = 0;
        return std::nullopt;
    }

    const std::string_view line(base + start_, end - start_);
    skipLf_ = buffer_[end] == '\r';
    start_ = end + 1;
    scanned_ = 0;
    return line;
}

std::optional<std::string_view> LineSplitter::Finish() {
    if (overflowed_) {
        return std::nullopt;
    }
    if (atStreamStart_) {
        // A stream shorter than the mark: what arrived is text, not a mark.
        atStreamStart_ = false;
    }
    if (start_ >= buffer_.size()) {
        return std::nullopt;
    }
    const std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
    if (rest.size() > maxLineLength_) {
        // Only possible for bytes held back as a possible mark, with a tiny limit.
        overflowed_ = true;
        return std::nullopt;
    }
    start_ = buffer_.size();
    scanned_ = 0;
    skipLf_ = false;
    return rest;
}

} // namespace bf
