#include "platform/StreamLog.h"

#include "common/HexDigits.h"
#include "common/Utf8.h"

#include <pthread.h>

#include <utility>

namespace bf {

namespace {

// The high half of the byte picks the first digit and the low half the second: 0x1B becomes \x1B.
void AppendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += HexDigits::Upper[byte >> 4];
    out += HexDigits::Upper[byte & 0x0F];
}

// An ASCII byte as it stands, or its escape when it is a control character.
void AppendAscii(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        if (byte < 0x20 || byte == 0x7F) {
            AppendByteEscape(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
}

} // namespace

std::string StreamLog::Escaped(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80) {
            AppendAscii(out, byte);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = Utf8::SequenceLength(line.substr(i), code);
        if (length == 0) {
            // Only this byte is escaped, so decoding resumes at the very next one and a valid
            // character after it survives.
            AppendByteEscape(out, byte);
            ++i;
            continue;
        }
        // The C1 controls (U+0080 to U+009F) are control characters to a terminal too.
        const bool control = code <= 0x9F;
        // All bytes of a C1 control are escaped: U+0085, stored as C2 85, becomes \xC2\x85.
        for (std::size_t k = 0; k < length; ++k) {
            if (control) {
                AppendByteEscape(out, static_cast<unsigned char>(line[i + k]));
            } else {
                out += line[i + k];
            }
        }
        i += length;
    }
    return out;
}

StreamLog::StreamLog(std::FILE* stream) : stream_(stream) {
    writer_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "log-writer");
        WriteWaitingLines();
    });
}

StreamLog::~StreamLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

void StreamLog::Write(std::string_view line) {
    std::string escaped = Escaped(line);
    std::lock_guard lock(mutex_);
    if (waiting_.size() + escaped.size() + 1 > MaxWaitingBytes) {
        ++dropped_;
        return;
    }
    const bool wasEmpty = waiting_.empty();
    waiting_.append(escaped).push_back('\n');
    if (wasEmpty) {
        wake_.notify_one();
    }
}

void StreamLog::WriteWaitingLines() {
    std::string batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty() || dropped_ > 0; });
        batch.swap(waiting_);
        const std::size_t dropped = std::exchange(dropped_, 0);
        const bool last = stopping_;
        lock.unlock();
        std::fwrite(batch.data(), 1, batch.size(), stream_);
        if (dropped > 0) {
            std::fprintf(stream_, "StreamLog: %zu lines dropped, the log could not keep up\n", dropped);
        }
        // One flush per batch: under a flood the batches grow, so the stream is flushed less
        // often than once a line but never later than the writer's next turn.
        std::fflush(stream_);
        batch.clear();
        if (last) {
            return;
        }
        // Lines written meanwhile wait for the next batch: at most one interval, whatever comes.
        lock.lock();
        wake_.wait_for(lock, FlushInterval, [this] { return stopping_; });
    }
}

} // namespace bf
