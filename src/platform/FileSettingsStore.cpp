/*
 * Keeps settings in memory and writes them to a text file on a worker thread. The calling thread
 * reads and changes values_ without a lock; Save copies the whole map into pending_ under mutex_,
 * and the worker takes that copy, encodes it and replaces the file by way of a temporary one. Two
 * counters, also under mutex_, let WaitForWrites tell when the saves asked for so far have been
 * dealt with. Since values_ and dirty_ have no lock, the getters, setters and Save belong on one
 * thread.
 */
#include "platform/FileSettingsStore.h"

#include "common/HexDigits.h"

#include "platform/Log.h"
#include "platform/UserConfigDirectory.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace bf {

namespace {

constexpr std::string_view Header = "brinefleet-settings 1";
constexpr std::string_view TemporarySuffix = ".tmp.";

// Escaping these bytes leaves a raw '=' or line feed with one meaning each in the file: separator
// and line end. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
bool NeedsEscape(unsigned char byte) {
    return byte <= ' ' || byte == '%' || byte == '=' || byte == 0x7F;
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            // The key "a b" is written as "a%20b".
            HexDigits::AppendPercentEscape(out, byte);
        } else {
            out += c;
        }
    }
}

// Accepts only what AppendEscaped can produce: a raw byte that should have been escaped is taken
// as corruption, not as text.
std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte != '%') {
            if (NeedsEscape(byte)) {
                return std::nullopt;
            }
            out += text[i];
            continue;
        }
        // Both digits must be there: "%4" fails with 2 >= 2, while "%41" passes and gives 4 * 16 +
        // 1 = 65, the letter A.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexDigits::ValueOf(text[i + 1]);
        const int low = HexDigits::ValueOf(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Writes all of the text to the descriptor; false with errno set on failure.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            // A signal interrupted the call before it wrote anything, so the same bytes are tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A write may take only part of the text; the loop goes on with the rest.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

FileSettingsStore::FileSettingsStore(std::filesystem::path file, Log& log)
    : file_(std::move(file)), log_(log) {
    // Loading and cleaning up come before the thread starts, so neither needs the lock.
    Load();
    RemoveStaleTemporaryFiles();
    worker_ = std::thread([this] { RunWorker(); });
}

FileSettingsStore::~FileSettingsStore() {
    if (dirty_) {
        Save();
    }
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the worker cannot miss it between testing its condition and
        // going to sleep. A save still pending is written before the worker ends, so the join may
        // wait for the disk.
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

std::filesystem::path FileSettingsStore::DefaultFilePath() {
    return UserConfigDirectory() / "settings";
}

// Writes the header, then one line per setting, such as "s name=a%20b" for text or "i volume=7"
// for a number.
std::string FileSettingsStore::Encode(const SettingsValues& values) {
    std::string out(Header);
    out += '\n';
    for (const auto& [key, value] : values) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            out += "s ";
            AppendEscaped(out, key);
            out += '=';
            AppendEscaped(out, *text);
        } else {
            out += "i ";
            AppendEscaped(out, key);
            out += '=';
            out += std::to_string(std::get<int>(value));
        }
        out += '\n';
    }
    return out;
}

// All or nothing: the first bad line rejects the whole text, and the problem, when asked for,
// names that line.
std::optional<SettingsValues> FileSettingsStore::Decode(std::string_view text, std::string* problem) {
    int lineNumber = 0;
    const auto fail = [&](std::string_view reason) -> std::optional<SettingsValues> {
        if (problem) {
            *problem = "line " + std::to_string(lineNumber) + ": " + std::string(reason);
        }
        return std::nullopt;
    };
    SettingsValues values;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        // Encode ends every line with a line feed, so a last line without one shows that the text
        // was cut short.
        if (end == std::string_view::npos) {
            return fail("no line end (the file is cut short)");
        }
        const auto line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (lineNumber == 1) {
            if (line != Header) {
                return fail("not a settings file of this version");
            }
            continue;
        }
        if (line.size() < 2 || (line[0] != 's' && line[0] != 'i') || line[1] != ' ') {
            return fail("expected \"s \" or \"i \"");
        }
        const auto entry = line.substr(2);
        // The first '=' is the separator, since one inside a key is escaped.
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos) {
            return fail("no '='");
        }
        auto key = Unescape(entry.substr(0, equals));
        const auto rawValue = entry.substr(equals + 1);
        if (!key) {
            return fail("bad key");
        }
        if (values.find(*key) != values.end()) {
            return fail("key written twice");
        }
        if (line[0] == 's') {
            auto value = Unescape(rawValue);
            if (!value) {
                return fail("bad text");
            }
            values.emplace(std::move(*key), std::move(*value));
        } else {
            int value = 0;
            const auto* last = rawValue.data() + rawValue.size();
            const auto [ptr, error] = std::from_chars(rawValue.data(), last, value);
            // The number must fill the whole field: "12x" stops before the end, and 2147483648 is
            // out of range for a 32-bit int.
            if (rawValue.empty() || error != std::errc() || ptr != last) {
                return fail("bad 32-bit integer");
            }
            values.emplace(std::move(*key), value);
        }
    }
    if (lineNumber == 0) {
        return fail("empty file");
    }
    return values;
}

// Each failure is logged and leaves values_ empty, so the store can still be used. The file itself
// is not touched here; a later save replaces it.
void FileSettingsStore::Load() {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) {
        log_.Write("Settings: no file at " + file_.string() + "; starting with no settings");
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::string text;
    if (in.is_open()) {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!in.is_open() || in.bad()) {
        log_.Write("Settings: cannot read " + file_.string() + "; starting with no settings");
        return;
    }
    std::string problem;
    auto values = Decode(text, &problem);
    if (!values) {
        log_.Write("Settings: " + file_.string() + " is corrupt (" + problem +
                   "); starting with no settings");
        return;
    }
    values_ = std::move(*values);
}

void FileSettingsStore::RemoveStaleTemporaryFiles() {
    const std::string prefix = file_.filename().string() + std::string(TemporarySuffix);
    std::error_code error;
    for (std::filesystem::directory_iterator it(file_.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        long pid = 0;
        const auto* first = name.data() + prefix.size();
        const auto* last = name.data() + name.size();
        const auto [ptr, parseError] = std::from_chars(first, last, pid);
        // The suffix must be a positive number and nothing else. Zero and negative values mean
        // process groups to kill, not one process.
        if (parseError != std::errc() || ptr != last || pid <= 0) {
            continue;
        }
        // A live process may still be writing its copy; only a dead one's copy is garbage.
        if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code removeError;
            std::filesystem::remove(it->path(), removeError);
            log_.Write("Settings: removed " + it->path().string() + ", left by an interrupted save");
        }
    }
}

std::optional<std::string> FileSettingsStore::GetString(std::string_view key) const {
    return FindSetting<std::string>(values_, key);
}

void FileSettingsStore::SetString(std::string_view key, std::string_view value) {
    // A key holds one value of one type, so setting text replaces a number under the same key, and
    // the reverse.
    values_.insert_or_assign(std::string(key), std::string(value));
    dirty_ = true;
}

std::optional<int> FileSettingsStore::GetInt(std::string_view key) const {
    return FindSetting<int>(values_, key);
}

void FileSettingsStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

bool FileSettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void FileSettingsStore::DeleteKey(std::string_view key) {
    // Deleting an unknown key changes nothing, so it does not call for a save.
    if (const auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
        dirty_ = true;
    }
}

void FileSettingsStore::Save() {
    SettingsValues snapshot = values_;
    // dirty_ means changed since the last Save call, not since the last finished write.
    dirty_ = false;
    {
        std::lock_guard lock(mutex_);
        // Replaces a copy the worker has not yet taken, so several quick saves may end in one
        // write of the newest values.
        pending_ = std::move(snapshot);
        ++savesRequested_;
    }
    wake_.notify_one();
}

bool FileSettingsStore::WaitForWrites(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // Fixed at the start, so saves asked for during the wait do not prolong it. The result says
    // that the writes were attempted in time; a failed one is logged and counts as finished too.
    const auto target = savesRequested_;
    return written_.wait_until(lock, deadline, [&] { return savesFinished_ >= target; });
}

void FileSettingsStore::RunWorker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return pending_.has_value() || stopping_; });
        // Reached without a pending copy only when stopping, so the last save is not lost.
        if (!pending_) {
            return;
        }
        // Take the latest copy; saves asked for meanwhile replace it in pending_.
        SettingsValues values = std::move(*pending_);
        // Moving the map out leaves the optional engaged; without the reset the loop would write
        // again at once.
        pending_.reset();
        // Read under the same lock as the copy, so it counts just the saves this copy covers. If
        // two more arrive during write 1, the next round covers 3 and the finished count goes from
        // 1 to 3.
        const auto covered = savesRequested_;
        // Released during the disk work, so that Save does not wait for it.
        lock.unlock();
        WriteFile(values);
        lock.lock();
        savesFinished_ = covered;
        written_.notify_all();
    }
}

// Runs on the worker without the lock, on the worker's own copy of the values. Failures are logged
// from this thread and end the attempt.
void FileSettingsStore::WriteFile(const SettingsValues& values) {
    // A bare file name has an empty parent path, which cannot be created or opened; "." stands for
    // it.
    const auto directory = file_.parent_path().empty() ? std::filesystem::path(".") : file_.parent_path();
    const auto temporary =
        std::filesystem::path(file_.string() + std::string(TemporarySuffix) + std::to_string(::getpid()));
    const auto fail = [&](std::string_view step, int error) {
        log_.Write("Settings: could not save " + file_.string() + ": " + std::string(step) + ": " +
                   ErrorText(error));
    };

    std::error_code directoryError;
    std::filesystem::create_directories(directory, directoryError);
    if (directoryError) {
        log_.Write("Settings: could not save " + file_.string() + ": create " + directory.string() + ": " +
                   directoryError.message());
        return;
    }

    // Only the owner may read or write the file. A leftover copy under the same process id is
    // emptied and used again.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("open " + temporary.string(), errno);
        return;
    }
    const std::string text = Encode(values);
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // on an incomplete file.
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
        // Kept first, because close and unlink may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        fail("write " + temporary.string(), error);
        return;
    }
    // Some file systems report a failed write only at close, so the old file is not replaced until
    // this succeeds.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("close " + temporary.string(), error);
        return;
    }
    // The temporary file lies in the same directory, so the rename replaces the old file in one
    // step: a reader finds either the old content or the new, not a mixture.
    if (::rename(temporary.c_str(), file_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        fail("rename", error);
        return;
    }
    // The rename is durable only once the directory entry itself is on disk.
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a failure is logged but nothing is undone.
    if (directoryFd < 0 || ::fsync(directoryFd) != 0) {
        fail("flush " + directory.string(), errno);
    }
    if (directoryFd >= 0) {
        ::close(directoryFd);
    }
}

} // namespace bf
