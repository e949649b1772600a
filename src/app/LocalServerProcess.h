#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bf {

// A brinefleet-server run as a child process of the client, for single-player play. Its output
// goes to a log file; it is sent SIGTERM when this object goes, and the kernel sends it SIGTERM too
// if the client dies first, so no server outlives its client.
class LocalServerProcess {
public:
    // Starts `program` with `arguments`, its standard output and error appended to `logFile`.
    // Throws std::runtime_error when it cannot start.
    LocalServerProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& logFile);
    // Stops it without waiting (see StopInBackground).
    ~LocalServerProcess();
    LocalServerProcess(const LocalServerProcess&) = delete;
    LocalServerProcess& operator=(const LocalServerProcess&) = delete;

    // Whether it still runs; reaps it when it has ended. Never blocks.
    bool Running();

    // Sends SIGTERM, waits up to two seconds for a clean stop, then kills it.
    void Stop();

    // Sends SIGTERM and returns at once: a thread of its own waits up to two seconds for the
    // clean stop, then kills the server, and reaps it either way. The client's frame never waits
    // for the server's drain.
    void StopInBackground();

    // The process id while it runs, else -1.
    int Pid() const { return pid_; }

    // The server program to run: the configured path when not empty, else brinefleet-server beside
    // this program's executable (build folder: server/brinefleet-server), else ../bin/brinefleet-server
    // (an install: games/ beside bin/), else the name alone, found on PATH.
    static std::filesystem::path FindProgram(const std::string& configured);

private:
    int pid_ = -1;
};

} // namespace bf
