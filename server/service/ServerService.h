#pragma once

#include <string>

namespace bfs {

// A service of the server program (the account service, the game server): started by ServerProgram
// after the store and the certificates are ready, stopped once when the program ends.
class ServerService {
public:
    virtual ~ServerService() = default;

    // What it serves on, for the start-up lines, e.g. "account service on https://127.0.0.1:8443".
    virtual std::string Description() const = 0;

    // Stops accepting, ends its connections and joins its threads. Called once, from the main thread.
    virtual void Stop() = 0;
};

} // namespace bfs
