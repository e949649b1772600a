/*
 * Writes stamped lines to a file and swaps it for an empty one when the next line would pass the
 * size limit. Write does both under the mutex, using a running byte count instead of asking the
 * file system for each line. Failures do not throw from the file calls here but leave a message
 * for Problem.
 */
#include "platform/RotatingFileLog.h"

#include "platform/StreamLog.h"
#include "platform/UserConfigDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

namespace bf {

namespace {

// "2027-01-02 06:45:01 " in UTC.
std::string TimeStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &parts);
    return std::string(text, length);
}

} // namespace

RotatingFileLog::RotatingFileLog(Options options) : options_(std::move(options)) {
    // With an error code these calls do not throw; a folder that could not be made shows up as a
    // failure in Open.
    std::error_code error;
    const auto folder = options_.file.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    Open(true);
}

RotatingFileLog::~RotatingFileLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void RotatingFileLog::Open(bool append) {
    // Lines may carry player names and chat: the file is for its owner only.
    const int descriptor =
        ::open(options_.file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
    // fdopen takes over the descriptor, which fclose later closes; if fdopen fails, it must be
    // closed here.
    file_ = descriptor >= 0 ? ::fdopen(descriptor, append ? "a" : "w") : nullptr;
    if (file_ == nullptr) {
        problem_ = "cannot write " + options_.file.string() + ": " + std::strerror(errno);
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return;
    }
    std::error_code error;
    // Counting what earlier runs left makes the limit cover the whole file.
    size_ = append ? std::filesystem::file_size(options_.file, error) : 0;
    if (error) {
        size_ = 0;
    }
}

// The caller holds the mutex. Open may fail, so file_ can be null afterwards.
void RotatingFileLog::Rotate() {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code error;
    std::filesystem::rename(options_.file, options_.file.string() + ".1", error);
    // A failed rename leaves the full file, which is emptied: the size limit holds either way.
    Open(false);
}

void RotatingFileLog::Write(std::string_view line) {
    std::string text = TimeStamp() + StreamLog::Escaped(line) + '\n';
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) {
        return;
    }
    // Without the size_ > 0 test, a line longer than the limit would rotate an empty file over the
    // old copy. At a limit of 100, 80 + 20 bytes still fit and 80 + 21 rotate.
    if (size_ > 0 && size_ + text.size() > options_.maxBytes) {
        Rotate();
        if (file_ == nullptr) {
            return;
        }
    }
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        problem_ = "cannot write " + options_.file.string() + ": " + std::strerror(errno);
    }
    size_ += text.size();
}

std::string RotatingFileLog::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::filesystem::path RotatingFileLog::DefaultFilePath() {
    return UserStateDirectory() / "brinefleet.log";
}

} // namespace bf
