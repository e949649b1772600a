#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace bfs {

// How much a log line matters; the numbers are syslog's, which journald reads from a "<N>" at the
// start of a line.
enum class LogLevel { Error = 3, Warning = 4, Info = 6, Debug = 7 };

// The program's log (standard output), written by the main thread, the account service's workers
// and the game server's loop: every line is written whole under one lock, so lines of different
// services never interleave and a stream that is not thread-safe (a test's string stream) is safe.
// Each line starts with its level ("<6>"); lines less important than the threshold are dropped.
class ProgramLog {
public:
    explicit ProgramLog(std::ostream& out) : out_(out) {}
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // Writes one line: the level, the prefix, the text and a line break, flushed so that a line
    // written before the program is killed is in the log.
    void Write(LogLevel level, std::string_view prefix, std::string_view line) {
        if (static_cast<int>(level) > threshold_.load()) {
            return;
        }
        std::lock_guard lock(mutex_);
        out_ << '<' << static_cast<int>(level) << '>' << prefix << line << std::endl;
    }
    // An information line.
    void Write(std::string_view prefix, std::string_view line) { Write(LogLevel::Info, prefix, line); }

    // Lines above this level are dropped from now on (safe from any thread).
    void SetLevel(LogLevel level) { threshold_ = static_cast<int>(level); }

    // "error", "warning", "info" or "debug"; nothing for another text.
    static std::optional<LogLevel> ParseLevel(std::string_view name) {
        if (name == "error") {
            return LogLevel::Error;
        }
        if (name == "warning") {
            return LogLevel::Warning;
        }
        if (name == "info") {
            return LogLevel::Info;
        }
        if (name == "debug") {
            return LogLevel::Debug;
        }
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::ostream& out_;
    std::atomic<int> threshold_{static_cast<int>(LogLevel::Info)};
};

} // namespace bfs
