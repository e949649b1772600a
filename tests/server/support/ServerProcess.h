#pragma once

#include "server/support/ChildProcess.h"
#include "server/support/TempFolder.h"

#include <chrono>
#include <string>
#include <vector>

namespace bfs {

// A program (the built brinefleet-server) run as a ChildProcess with private XDG folders, so no
// configuration or data of the person running the tests reaches it.
class ServerProcess {
public:
    // Starts `program` with the arguments; throws std::runtime_error when it cannot.
    ServerProcess(const std::string& program, std::vector<std::string> arguments);

    // As ChildProcess answers them.
    std::string WaitFor(const std::string& pattern,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        return process_.WaitFor(pattern, timeout);
    }
    int StopWith(int signal) { return process_.StopWith(signal); }
    int WaitForExit() { return process_.WaitForExit(); }
    void Kill() { process_.Kill(); }
    std::string Output() const { return process_.Output(); }
    // The program's process id, for signals that do not end it (SIGHUP).
    pid_t Pid() const { return process_.Pid(); }

private:
    TempFolder home_{"brinefleet-home"};
    ChildProcess process_;
};

} // namespace bfs
