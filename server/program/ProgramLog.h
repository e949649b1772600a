#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace bfs {

// Writes one line to the program's log as "<source>: <line>" and flushes it. Every service and the
// program itself write their lines through here, from their own threads, to the one standard output,
// so one lock keeps each line whole (inline, so that every library shares the one lock).
inline void WriteProgramLog(std::ostream& out, std::string_view source, std::string_view line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    out << source << ": " << line << std::endl;
}

} // namespace bfs
