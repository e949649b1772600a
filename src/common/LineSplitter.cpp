#include "common/LineSplitter.h"

#include <algorithm>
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
    const auto space = Space(bytes.size());
    std::memcpy(space.data(), bytes.data(), bytes.size());
    Commit(bytes.size());
}

std::span<char> LineSplitter::Space(std::size_t count) {
    if (overflowed_) {
        // Whatever is received now is dropped; the room is only somewhere to put it.
        end_ = start_ = 0;
    }
    // Drop consumed bytes before growing, so the buffer stays about one line plus one chunk long.
    if (start_ > 0 && (start_ == end_ || start_ >= end_ / 2)) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        Shift(lf_, start_);
        Shift(cr_, start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() - end_ < count) {
        buffer_.resize(std::max(end_ + count, buffer_.size() * 2));
    }
    return {buffer_.data() + end_, count};
}

void LineSplitter::Commit(std::size_t count) {
    if (!overflowed_) {
        end_ = std::min(end_ + count, buffer_.size());
    }
}

std::size_t LineSplitter::Find(char byte, Search& search) {
    if (search.at != std::string::npos && search.at >= start_) {
        return search.at;
    }
    // A found byte already consumed says nothing about what follows it; "none found" covers
    // everything up to searchedTo.
    const std::size_t from = search.at == std::string::npos ? std::max(start_, search.searchedTo) : start_;
    const char* base = buffer_.data();
    const void* found = from < end_ ? std::memchr(base + from, byte, end_ - from) : nullptr;
    search.at = found ? static_cast<std::size_t>(static_cast<const char*>(found) - base) : std::string::npos;
    search.searchedTo = end_;
    return search.at;
}

void LineSplitter::Shift(Search& search, std::size_t by) {
    if (search.at != std::string::npos && search.at >= by) {
        search.at -= by;
    } else if (search.at != std::string::npos) {
        search = Search{};
    } else {
        search.searchedTo = search.searchedTo >= by ? search.searchedTo - by : 0;
    }
}

void LineSplitter::Overflow() {
    overflowed_ = true;
    buffer_ = std::string();
    start_ = end_ = 0;
    lf_ = cr_ = Search{};
}

std::optional<std::string_view> LineSplitter::NextGeneral() {
    if (overflowed_) {
        return std::nullopt;
    }
    if (atStreamStart_) {
        const std::string_view head(buffer_.data() + start_, end_ - start_);
        if (head.size() < ByteOrderMark.size() && ByteOrderMark.starts_with(head)) {
            return std::nullopt; // could still become the mark; wait for more bytes
        }
        if (head.starts_with(ByteOrderMark)) {
            start_ += ByteOrderMark.size();
        }
        atStreamStart_ = false;
    }
    if (skipLf_ && start_ < end_) {
        skipLf_ = false;
        if (buffer_[start_] == '\n') {
            ++start_;
        }
    }

    const std::size_t end = std::min(Find('\n', lf_), Find('\r', cr_));
    if (end == std::string::npos) {
        if (end_ - start_ > maxLineLength_) {
            Overflow();
        }
        return std::nullopt;
    }
    if (end - start_ > maxLineLength_) {
        Overflow();
        return std::nullopt;
    }
    const std::string_view line(buffer_.data() + start_, end - start_);
    skipLf_ = buffer_[end] == '\r';
    start_ = end + 1;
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
    if (start_ >= end_) {
        return std::nullopt;
    }
    const std::string_view rest(buffer_.data() + start_, end_ - start_);
    if (rest.size() > maxLineLength_) {
        // Only possible for bytes held back as a possible mark, with a tiny limit.
        overflowed_ = true;
        return std::nullopt;
    }
    start_ = end_;
    skipLf_ = false;
    return rest;
}

} // namespace bf
