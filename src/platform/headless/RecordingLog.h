#pragma once

#include "platform/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace bf {

// Keeps every line in memory so tests can read what was logged; optionally echoes to stderr.
class RecordingLog : public Log {
public:
    void Write(std::string_view line) override;

    // A copy of every line so far, oldest first.
    std::vector<std::string> Lines() const;

    // Whether any line contains the text.
    bool Contains(std::string_view text) const;

    // How many lines contain the text.
    int Count(std::string_view text) const;

    // Forgets what was logged.
    void Clear();

    // Also print each line to standard error (for debugging a test).
    bool echo = false;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace bf
