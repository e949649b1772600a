#pragma once

#include "platform/Log.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace bf {

// Appends each line to a file, after the time it was written (UTC) and escaped as StreamLog does.
// The file is kept to a size: the line that would take it over the limit first moves it to
// "<file>.1" (replacing the copy before), so at most one old copy stays beside the current one.
class RotatingFileLog : public Log {
public:
    struct Options {
        std::filesystem::path file;
        std::uintmax_t maxBytes = 1024 * 1024;
    };

    // Opens the file for appending, making its folder (mode 0700) and the file (0600) when missing.
    // When it cannot, IsOpen is false, Problem says why and every Write is dropped.
    explicit RotatingFileLog(Options options);
    ~RotatingFileLog() override;
    RotatingFileLog(const RotatingFileLog&) = delete;
    RotatingFileLog& operator=(const RotatingFileLog&) = delete;

    void Write(std::string_view line) override;

    bool IsOpen() const { return file_ != nullptr; }
    // Why the file could not be opened or written, naming it; empty while all is well.
    std::string Problem() const;
    const std::filesystem::path& File() const { return options_.file; }

    // $XDG_STATE_HOME/brinefleet/brinefleet.log (or ~/.local/state/brinefleet/brinefleet.log).
    static std::filesystem::path DefaultFilePath();

private:
    // Opens the file: for appending, or emptied after a rotation.
    void Open(bool append);
    // Moves the current file to "<file>.1" and starts an empty one.
    void Rotate();

    Options options_;
    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;
    std::string problem_;
};

} // namespace bf
