#pragma once

#include "server/config/ServerOptions.h"
#include "server/program/ServiceLife.h"
#include "server/service/ServerContext.h"
#include "server/service/ServerService.h"
#include "server/store/Store.h"
#include "server/tls/LocalCertificates.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bfs {

// The brinefleet-server program: reads the configuration, opens the store, prepares the
// certificates, starts the account service and the game server, then serves until SIGINT or
// SIGTERM (reloading on SIGHUP), lets running matches finish and stops the services in the reverse
// order. Each step reports its failure on `err` and ends the run.
class ServerProgram {
public:
    ServerProgram(std::ostream& out, std::ostream& err);
    ~ServerProgram();

    // The whole run; answers the exit code.
    int Run(int argc, const char* const* argv);

private:
    std::optional<int> Configure(int argc, const char* const* argv);
    void RaiseOpenFileLimit();
    bool PrepareDataFolder();
    bool OpenStore();
    bool PrepareCertificates();
    bool WriteGuestSession();
    bool StartAccountService();
    bool StartGameService();
    bool WriteClientConfigFile();
    bool WriteInviteLink();
    // Builds a service from the context and keeps it; on failure says so with `what` and answers
    // null.
    template <typename Service> Service* StartService(const char* what);
    // Serves until SIGINT or SIGTERM, reloading on each SIGHUP.
    void WaitForStopSignal();
    // Reads the configuration again and hands it to the services; a bad one changes nothing.
    void Reload();
    // Lets what runs finish, for up to the drain time or until a second stop signal.
    void Drain();
    void StopServices();

    ServerContext Context();

    std::ostream& out_;
    ProgramLog log_{out_};
    std::ostream& err_;
    ServerOptions options_;
    // The command line, read again on SIGHUP, and the configuration that reading gave.
    std::vector<std::string> arguments_;
    std::unique_ptr<ServerOptions> reloaded_;
    double drainSeconds_ = 30;
    ServiceLife life_;
    std::unique_ptr<Store> store_;
    CertificateFiles certificates_;
    // The ports the services listen on, known once each has started.
    int accountPort_ = 0;
    int gamePort_ = 0;
    // Started services, in start order.
    std::vector<std::unique_ptr<ServerService>> services_;
};

} // namespace bfs
