#pragma once

#include "platform/Log.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace bf {

// Writes each line to a C stream (standard error by default), one whole line at a time, in the
// order written. A thread of its own does the writing, so a caller (the frame) never waits for a
// slow terminal or disk: it flushes what it has written at least every FlushInterval and, at the
// latest, when the log goes. Lines carry text from servers (chat lines, reply bodies), so each is
// written as Escaped makes it: one line that cannot forge further lines nor send escape sequences
// to a terminal.
class StreamLog : public Log {
public:
    // The longest a written line waits before it is flushed to the stream.
    static constexpr std::chrono::milliseconds FlushInterval{100};
    // Bytes that may wait for the writer; lines past this are dropped and counted in the log.
    static constexpr std::size_t MaxWaitingBytes = 8 * 1024 * 1024;

    explicit StreamLog(std::FILE* stream = stderr);
    // Writes and flushes every waiting line, then stops the writer. Does not close the stream.
    ~StreamLog() override;
    StreamLog(const StreamLog&) = delete;
    StreamLog& operator=(const StreamLog&) = delete;

    // Queues the line for the writer and returns at once.
    void Write(std::string_view line) override;

    // The line with every control character (C0, DEL and the C1 range), line break and byte that is
    // not part of well-formed UTF-8 written visibly: "\n", "\r", "\t", otherwise "\x" and two
    // uppercase hexadecimal digits per byte. Everything else, backslashes included, is unchanged.
    static std::string Escaped(std::string_view line);

private:
    void WriteWaitingLines();

    std::FILE* stream_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string waiting_;     // lines not yet written, each with its LF
    std::size_t dropped_ = 0; // lines refused since the last write for lack of room
    bool stopping_ = false;
    std::thread writer_;
};

} // namespace bf
