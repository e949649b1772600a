/*
 * Keeps the logged lines behind one mutex, so one thread may write while another reads; readers
 * get a copy or a count, not a reference into the list.
 */
#include "platform/headless/RecordingLog.h"

#include <cstdio>

namespace bf {

void RecordingLog::Write(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
    if (echo) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
}

std::vector<std::string> RecordingLog::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool RecordingLog::Contains(std::string_view text) const {
    // Takes no lock itself: Count locks the mutex, which is not recursive.
    return Count(text) > 0;
}

int RecordingLog::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& line : lines_) {
        if (line.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

void RecordingLog::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace bf
