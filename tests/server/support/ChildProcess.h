#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bfs {

// A program the tests run as a process of their own: the server program, the desktop client, an X
// server. A thread collects its standard output and error together, so a program that logs a lot
// never blocks on a full pipe, and waits on what it wrote need no polling. The program is killed
// when the object goes and when the test program ends, so a test killed by a time limit leaves none
// behind (when the thread that started it ends, in fact: start it on the test's own thread).
class ChildProcess {
public:
    struct Environment {
        // NAME=value pairs set in the child, over this process's values.
        std::vector<std::string> set;
        // Variables of this process left out when their name starts with one of these.
        std::vector<std::string> removePrefixes;
    };

    // Starts `program` (a path, or a name looked up on PATH) with the arguments and this process's
    // environment changed as given; throws std::runtime_error when it cannot.
    ChildProcess(const std::string& program, std::vector<std::string> arguments,
                 const Environment& environment);
    // Kills the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until `pattern` matches the output (answers its first group or the whole match) or the
    // time runs out or the program has ended without it (answers empty text).
    std::string WaitFor(const std::string& pattern,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until `done` holds for the output so far; false when the time runs out or the program
    // ended first.
    bool WaitUntil(const std::function<bool(const std::string& output)>& done,
                   std::chrono::milliseconds timeout) const;

    // Sends a signal and answers the exit code (-1 when it did not end in time or ended by a signal).
    int StopWith(int signal);
    // Waits up to 10 s for the program to end; its exit code as StopWith answers it.
    int WaitForExit();
    // Ends the program with SIGKILL at once (a crash, as far as the program can tell).
    void Kill();

    // Everything the program wrote so far.
    std::string Output() const;
    // Its process id while it runs, -1 once it is reaped.
    pid_t Pid() const { return pid_; }

private:
    void Collect(int fd);
    // Reaps the ended program and waits for the rest of its output; answers its exit code.
    int Reaped(int status);

    pid_t pid_ = -1;
    mutable std::mutex mutex_;
    mutable std::condition_variable grew_;
    std::string output_;
    bool outputEnded_ = false;
    std::thread collector_;
};

} // namespace bfs
