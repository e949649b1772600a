#pragma once

#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace bf {

// Writes each line to a C stream (standard error by default), one whole line at a time.
class StreamLog : public Log {
public:
    explicit StreamLog(std::FILE* stream = stderr) : stream_(stream) {}

    void Write(std::string_view line) override;

private:
    std::FILE* stream_;
    std::mutex mutex_;
};

} // namespace bf
