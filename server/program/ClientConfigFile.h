#pragma once

#include <string>

namespace bfs {

// A configuration file for the desktop client (its key = value format) that points it at this
// server: host and port of the game server, the pinned thumbprint, the account service and device
// registration addresses and the CA file. Scripts and the client's single-player mode start the
// client with it, so nobody copies a thumbprint by hand.
struct ClientConfigFile {
    std::string listenAddress; // as the server listens; a wildcard address becomes 127.0.0.1
    int gamePort = 0;
    int accountPort = 0;
    std::string thumbprint;
    std::string caFile; // empty when configured certificates came without a CA
    // The first extra name of the made certificate (--cert-names), which clients elsewhere use to
    // reach a server listening on every interface; empty for none.
    std::string certificateName;

    // The host a client uses: the listen address, or for a wildcard the certificate's extra name
    // or else loopback.
    std::string ClientHost() const;

    // The file's text.
    std::string Text() const;

    // Writes the text under a temporary name and renames it, so a reader never sees half a file.
    // Answers false when it cannot.
    bool Write(const std::string& path) const;
};

} // namespace bfs
