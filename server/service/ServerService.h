#pragma once

#include <string>

namespace bfs {

struct ServerConfig;

// A service of the server program (the account service, the game server): started by ServerProgram
// after the store and the certificates are ready, stopped once when the program ends.
class ServerService {
public:
    virtual ~ServerService() = default;

    // What it serves on, for the start-up lines, e.g. "account service on https://127.0.0.1:8443".
    virtual std::string Description() const = 0;

    // Stops accepting, ends its connections and joins its threads. Called once, from the main thread.
    virtual void Stop() = 0;

    // Takes what may change without dropping anyone from a configuration read again (SIGHUP): its
    // limits, its keys, its certificate files re-read when they are configured ones. Answers a
    // problem to log, or an empty text. From the main thread.
    virtual std::string Reload(const ServerConfig&) { return {}; }

    // Begins a clean stop: nothing new starts (no new search), what runs may finish. From the main thread.
    virtual void BeginDrain() {}
    // Whether nothing started before BeginDrain still runs.
    virtual bool Drained() { return true; }
};

} // namespace bfs
