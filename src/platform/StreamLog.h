#pragma once

#include "platform/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace bf {

// Writes each line to a C stream (standard error by default), one whole line at a time. Lines carry
// text from servers (chat lines, reply bodies), so each is written as Escaped makes it: one line
// that cannot forge further lines nor send escape sequences to a terminal.
class StreamLog : public Log {
public:
    explicit StreamLog(std::FILE* stream = stderr) : stream_(stream) {}

    void Write(std::string_view line) override;

    // The line with every control character (C0, DEL and the C1 range), line break and byte that is
    // not part of well-formed UTF-8 written visibly: "\n", "\r", "\t", otherwise "\x" and two
    // uppercase hexadecimal digits per byte. Everything else, backslashes included, is unchanged.
    static std::string Escaped(std::string_view line);

private:
    std::FILE* stream_;
    std::mutex mutex_;
};

} // namespace bf
