#pragma once

#include "server/line/GameServer.h"
#include "server/matchsupport/MemoryPlayerStore.h"
#include "server/matchsupport/SteppedGameClock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bfs::test {

// The game server on 127.0.0.1 with a port of the system's choosing, the tests' certificate, an
// in-memory store and a stepped clock, its event loop on a thread of its own. The log is kept for
// the test to read.
class RunningGameServer {
public:
    // Adjusts the options before the server starts.
    using Tune = std::function<void(GameServer::Options&)>;

    explicit RunningGameServer(const Tune& tune = {});
    ~RunningGameServer();

    RunningGameServer(const RunningGameServer&) = delete;
    RunningGameServer& operator=(const RunningGameServer&) = delete;

    int Port() const { return port_; }
    const std::string& Thumbprint() const;

    // The server, for its calls that are made from a thread that runs none of its loops.
    GameServer& Server() { return *server_; }
    // Runs a call on the server's thread and waits for it.
    void OnLoop(const std::function<void(GameServer&)>& call);
    // Asks the server, on its thread, until the condition holds or five seconds of wall time have
    // passed (for what the network has yet to bring); returns whether it held.
    bool Eventually(const std::function<bool(GameServer&)>& condition);
    // Moves game time on and lets the server apply its limits on every loop before returning.
    void Advance(GameTime by);

    // The log lines so far.
    std::vector<std::string> LogLines();
    bool Logged(std::string_view text);

    MemoryPlayerStore store;
    SteppedGameClock clock;
    asio::io_context loop;

private:
    std::mutex logMutex_;
    std::vector<std::string> log_;
    std::unique_ptr<GameServer> server_;
    int port_ = 0;
    std::thread thread_;
};

// The accounts every server test knows: Ann and Bo, people, each with one session string.
struct TestAccounts {
    static constexpr const char* AnnEmail = "ann@example.test";
    static constexpr const char* AnnSession = "S3SS10N";
    static constexpr const char* BoEmail = "bo@example.test";
    static constexpr const char* BoSession = "B0SESSION";
    static void AddTo(MemoryPlayerStore& store);
};

} // namespace bfs::test
