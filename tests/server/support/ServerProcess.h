#pragma once

#include "server/support/TempFolder.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bfs {

// A program (the built brinefleet-server) run as a process of its own with private XDG folders, so
// no configuration or data of the person running the tests reaches it. A thread collects its
// standard output and error together, so a program that logs a lot never blocks on a full pipe. The
// program is killed when the test program ends, so a test killed by a time limit leaves none behind
// (when the thread that started it ends, in fact: start it on the test's own thread).
class ServerProcess {
public:
    // Starts `program` with the arguments; throws std::runtime_error when it cannot.
    ServerProcess(const std::string& program, std::vector<std::string> arguments);
    // Kills the program if it still runs.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Waits until `pattern` matches the output (answers its first group or the whole match) or the
    // time runs out or the program has ended without it (answers empty text).
    std::string WaitFor(const std::string& pattern,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Sends a signal and answers the exit code (-1 when it did not end in time or ended by a signal).
    int StopWith(int signal);

    // Waits up to 10 s for the program to end; its exit code as StopWith answers it.
    int WaitForExit();

    // Ends the program with SIGKILL at once (a crash, as far as the program can tell).
    void Kill();

    // The program's process id, for signals that do not end it (SIGHUP).
    pid_t Pid() const { return pid_; }

    // Everything the program wrote so far.
    std::string Output() const;

private:
    void Collect(int fd);
    // Reaps the ended program and waits for the rest of its output; answers its exit code.
    int Reaped(int status);

    TempFolder home_{"brinefleet-home"};
    pid_t pid_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable grew_;
    std::string output_;
    bool outputEnded_ = false;
    std::thread collector_;
};

} // namespace bfs
