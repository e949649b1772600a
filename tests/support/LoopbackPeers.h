#pragma once

#include "platform/Configuration.h"
#include "support/HttpsTestServer.h"
#include "support/TlsTestServer.h"

#include <string>

namespace bf::test {

// Points the client's game-server settings at a test peer on loopback, its certificate pinned. The
// lobby stays off the peer, whose test reads a search's connection as its first.
inline void UseGameServer(Configuration& config, const TlsTestServer& server) {
    config.Set(Configuration::ServerLobbyConnection, "false");
    config.Set(Configuration::ServerHost, "127.0.0.1");
    config.Set(Configuration::ServerPort, std::to_string(server.Port()));
    config.Set(Configuration::ServerThumbprint, server.Thumbprint());
}

// Points the account service and the device registration at a test peer on loopback, its
// certificate trusted as the CA bundle.
inline void UseAccountService(Configuration& config, const HttpsTestServer& server) {
    config.Set(Configuration::AccountServiceUrl, server.BaseUrl());
    config.Set(Configuration::DeviceRegistrationUrl, server.BaseUrl());
    config.Set(Configuration::HttpCaBundle, HttpsTestServer::CaBundlePath());
}

} // namespace bf::test
