#pragma once

#include "platform/SettingsStore.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

namespace bf {

class Log;

// The settings store kept in one text file, by default $XDG_CONFIG_HOME/brinefleet/settings.
//
// The file is read once, at construction. Save() copies the values and hands the copy to a worker
// thread, so the caller never waits for the disk; the worker writes a temporary file in the same
// directory, flushes it to disk, renames it over the file and flushes the directory, so a crash
// during a save leaves either the old file or the new one, whole. A save still waiting when the
// next one is asked for is replaced by it.
//
// File format, UTF-8 text with LF line ends:
//     brinefleet-settings 1
//     s <key>=<text>
//     i <key>=<decimal 32-bit integer>
// one line per key. In keys and texts every byte up to and including space, '%', '=' and DEL is
// written as '%' and two uppercase hexadecimal digits, so a line holds no blank but the one after
// the type letter and the first '=' ends the key. A file that breaks any of this is corrupt and
// reads as empty.
class FileSettingsStore : public SettingsStore {
public:
    // Reads the file at the path; a missing, unreadable or corrupt file gives an empty store and a
    // log line. Also removes temporary files left by a process that died while saving.
    FileSettingsStore(std::filesystem::path file, Log& log);

    // Saves changes not yet saved, then waits for every write to finish.
    ~FileSettingsStore() override;

    FileSettingsStore(const FileSettingsStore&) = delete;
    FileSettingsStore& operator=(const FileSettingsStore&) = delete;

    // "settings" in the user's configuration directory for this program (see UserConfigDirectory).
    static std::filesystem::path DefaultFilePath();

    // The file's text for the values, in the format above.
    static std::string Encode(const SettingsValues& values);

    // The values in a file's text, or nothing (and the reason in problem) when the text is corrupt.
    static std::optional<SettingsValues> Decode(std::string_view text, std::string* problem = nullptr);

    // The SettingsStore operations; reads and writes act on the values in memory.
    std::optional<std::string> GetString(std::string_view key) const override;
    void SetString(std::string_view key, std::string_view value) override;
    std::optional<int> GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, int value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void Save() override;

    // Waits until every save asked for so far is written or has failed (and was logged); false when
    // the deadline came first.
    bool WaitForWrites(std::chrono::steady_clock::time_point deadline);

    // The file this store reads and writes.
    const std::filesystem::path& FilePath() const { return file_; }

private:
    // The worker thread's loop: writes the latest pending copy until asked to stop with none left.
    void RunWorker();

    // Replaces the file with the values, atomically; logs a failure.
    void WriteFile(const SettingsValues& values);

    // Reads the file into values_ at construction.
    void Load();

    // Deletes "<file>.tmp.<pid>" files whose process no longer runs.
    void RemoveStaleTemporaryFiles();

    std::filesystem::path file_;
    Log& log_;
    SettingsValues values_;
    bool dirty_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::optional<SettingsValues> pending_;
    std::uint64_t savesRequested_ = 0;
    std::uint64_t savesFinished_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace bf
