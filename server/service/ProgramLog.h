#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace bfs {

// The program's log (standard output), written by the main thread, the account service's workers
// and the game server's loop: every line is written whole under one lock, so lines of different
// services never interleave and a stream that is not thread-safe (a test's string stream) is safe.
class ProgramLog {
public:
    explicit ProgramLog(std::ostream& out) : out_(out) {}
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // Writes one line: the prefix, the text and a line break, flushed so that a line written
    // before the program is killed is in the log.
    void Write(std::string_view prefix, std::string_view line) {
        std::lock_guard lock(mutex_);
        out_ << prefix << line << std::endl;
    }

private:
    std::mutex mutex_;
    std::ostream& out_;
};

} // namespace bfs
