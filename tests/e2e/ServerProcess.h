#pragma once

#include "server/support/ServerProcess.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bf::e2e {

// The built brinefleet-server as a process of its own (the server tests' ServerProcess) on loopback,
// with the development provider and its data and client configuration in `dataFolder`. Killed with
// SIGKILL when the object goes, or when the test program ends, if it still runs.
class ServerProcess {
public:
    // Starts it with ports of the system's choosing (or the given ones, to come back on the same
    // ports after a kill) and waits until it wrote its client configuration; throws when it does not.
    ServerProcess(const std::filesystem::path& dataFolder, std::vector<std::string> moreArguments,
                  int gamePort = 0, int accountPort = 0);

    // Two free ports below the system's range of ports for outgoing connections, for a server that
    // is killed and started again on the same ports: a port of the system's choosing may be taken
    // by another connection's local end between the kill and the restart.
    static std::pair<int, int> RestartablePorts();

    // The client configuration file it wrote.
    std::string ClientConfig() const { return (folder_ / "client.conf").string(); }
    int GamePort() const { return gamePort_; }
    int AccountPort() const { return accountPort_; }

    // Kills it with SIGKILL (no clean stop) and reaps it.
    void Kill();
    // Stops it with SIGTERM; answers its exit code (-1 when it ended otherwise or not within 10 s).
    int Stop();

    // Everything it printed so far.
    std::string Output() const;

private:
    std::filesystem::path folder_;
    bfs::ServerProcess process_;
    int gamePort_ = 0;
    int accountPort_ = 0;
};

} // namespace bf::e2e
