#pragma once

#include "platform/Log.h"

namespace bf {

// Hands each line to two logs in turn (the terminal and the log file).
class TeeLog : public Log {
public:
    TeeLog(Log& first, Log& second) : first_(first), second_(second) {}

    void Write(std::string_view line) override {
        first_.Write(line);
        second_.Write(line);
    }

private:
    Log& first_;
    Log& second_;
};

} // namespace bf
