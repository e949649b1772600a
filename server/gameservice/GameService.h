#pragma once

#include "server/service/ServerContext.h"
#include "server/service/ServerService.h"

#include <memory>
#include <string>

namespace bfs {

// The game server as a service of the server program: its event loop on a thread of its own, the
// store behind it, and the configured number of bot accounts with fresh sessions for its bots.
class GameService : public ServerService {
public:
    // Starts listening and serving; throws std::runtime_error when it cannot.
    explicit GameService(const ServerContext& context);
    ~GameService() override;

    std::string Description() const override;
    // The port it listens on (the system's choice when configured as 0).
    int Port() const;
    void Stop() override;
    std::string Reload(const ServerConfig& config) override;
    void BeginDrain() override;
    bool Drained() override;

private:
    const CertificateFiles& certificates_;
    struct Running;
    std::unique_ptr<Running> running_;
};

} // namespace bfs
