#pragma once

#include "support/TlsTestServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bf {

class GameObject;
class HeadlessEngine;
class MultiplayerGameManager;
class Services;

// A signed-in user's session manager in a headless scene, pointed at a loopback game server that
// the test scripts: the server's certificate is pinned, and the user's e-mail address, session
// string and the build's version are fixed.
class LobbyTestSession {
public:
    static constexpr const char* Email = "ann@example.test";
    static constexpr const char* Session = "S3SS10N";
    static constexpr const char* Version = "2.7.1";
    // The first line of every connection: the writer puts a byte order mark before it.
    static std::string AuthLine();

    // Configures the engine for the server and builds an object "Session" with Services and the
    // session manager (no receivers set).
    explicit LobbyTestSession(HeadlessEngine& engine);

    // Steps frames until the condition holds or five seconds of wall time have passed; returns it.
    bool StepUntil(const std::function<bool()>& condition);

    // The server's side of the next connection, after a successful handshake; null when none came
    // within the time limit.
    std::shared_ptr<TlsTestServer::Connection>
    Accept(TlsTestServer::Duration timeout = TlsTestServer::DefaultTimeout);

    // As Accept, then expects the two lines a search sends first, AuthLine() and "FIND_MATCH", and
    // reads them, running frames until they come; null (and a failed expectation) when no
    // connection came.
    std::shared_ptr<TlsTestServer::Connection> AcceptSearch();

    HeadlessEngine& engine;
    TlsTestServer server;
    GameObject& object;
    Services& services;
    MultiplayerGameManager& manager;
};

} // namespace bf
