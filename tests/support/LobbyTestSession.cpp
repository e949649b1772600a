/*
 * Builds a signed-in session manager against a scripted TLS server and plays the server's side of
 * a connection for the test. The constructor configures the engine and wires the components; a
 * test then starts a search on the manager and calls AcceptSearch, which checks the opening lines
 * and hands over the connection.
 */
#include "support/LobbyTestSession.h"
#include "support/LoopbackPeers.h"
#include "support/StepUntil.h"
#include "support/SteppedRead.h"

#include "account/Services.h"
#include "net/MultiplayerGameManager.h"
#include "platform/Configuration.h"
#include "platform/headless/HeadlessEngine.h"

#include <gtest/gtest.h>

#include <chrono>

namespace bf {
namespace {

using namespace std::chrono_literals;

GameObject& Configured(HeadlessEngine& engine, const TlsTestServer& server) {
    auto& config = engine.platform.configuration;
    test::UseGameServer(config, server);
    config.Set(Configuration::Version, LobbyTestSession::Version);
    return engine.scene.CreateObject("Session");
}

Services& SignedIn(GameObject& object) {
    auto& services = object.AddComponent<Services>();
    services.email = LobbyTestSession::Email;
    services.sessionString = LobbyTestSession::Session;
    return services;
}

} // namespace

std::string LobbyTestSession::AuthLine() {
    // These three bytes are the UTF-8 byte order mark.
    std::string line = "\xEF\xBB\xBF";
    for (const char* part : {"AUTH ", Email, " ", Session, " ", Version, " ios"}) {
        line.append(part);
    }
    return line;
}

// Members are initialised in the order the class declares them, so the server exists before
// Configured points the engine at it, and the object before components are added to it.
LobbyTestSession::LobbyTestSession(HeadlessEngine& engine_)
    : engine(engine_), object(Configured(engine_, server)), services(SignedIn(object)),
      manager(object.AddComponent<MultiplayerGameManager>()) {
    manager.services = &services;
}

bool LobbyTestSession::StepUntil(const std::function<bool()>& condition) {
    return test::StepUntil(engine, condition, 5);
}

std::shared_ptr<TlsTestServer::Connection> LobbyTestSession::Accept(TlsTestServer::Duration timeout) {
    auto peer = server.NextConnection(timeout);
    if (peer == nullptr || !peer->WaitForHandshake()) {
        return nullptr;
    }
    return peer;
}

std::shared_ptr<TlsTestServer::Connection> LobbyTestSession::AcceptSearch() {
    auto peer = Accept();
    EXPECT_NE(peer, nullptr);
    if (peer != nullptr) {
        // A missing line becomes "<nothing>", which fails the comparison with a readable message.
        EXPECT_EQ(test::ReadLineStepping(engine, *peer).value_or("<nothing>"), AuthLine());
        EXPECT_EQ(test::ReadLineStepping(engine, *peer).value_or("<nothing>"), "FIND_MATCH");
    }
    return peer;
}

} // namespace bf
