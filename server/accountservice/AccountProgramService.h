#pragma once

#include "server/account/AccountService.h"
#include "server/service/ServerContext.h"
#include "server/service/ServerService.h"

#include <memory>
#include <string>

namespace bfs {

// The account service as a service of the server program: its settings from the configuration,
// the program's certificate, the outbox in the data folder, its log lines on the program's log.
class AccountProgramService : public ServerService {
public:
    // Builds and starts the service; throws std::runtime_error when it cannot.
    explicit AccountProgramService(const ServerContext& context);

    std::string Description() const override;
    void Stop() override;
    std::string Reload(const ServerConfig& config) override;
    // Its health check answers 503 from here on, so a balancer sends new connections elsewhere.
    void BeginDrain() override { service_->BeginDrain(); }
    // The port it listens on (the system's choice when configured as 0).
    int Port() const { return service_->Port(); }

    // The account service's settings for a configuration (the log is left to the caller).
    static AccountSettings SettingsFor(const ServerConfig& config, const CertificateFiles& certificates);

private:
    const CertificateFiles& certificates_;
    std::unique_ptr<AccountService> service_;
};

} // namespace bfs
