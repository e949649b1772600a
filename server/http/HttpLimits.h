#pragma once

#include <chrono>
#include <cstddef>

namespace bfs {

// What one HTTP connection may take. Each phase has a limit of its own and a connection past one is
// closed, never waited on, so a client that sends slowly or not at all holds only its socket and
// only for a while.
struct HttpLimits {
    // From the accepted connection to the end of the TLS handshake.
    std::chrono::milliseconds handshakeTimeout{10000};
    // A connection waiting for the first byte of a request (after the handshake or a reply).
    std::chrono::milliseconds idleTimeout{5000};
    // From a request's first byte to the end of its head.
    std::chrono::milliseconds headerTimeout{10000};
    // From the end of the head to the end of the body.
    std::chrono::milliseconds bodyTimeout{10000};
    // From a request's first byte to its last: bounds head and body together.
    std::chrono::milliseconds requestTimeout{20000};
    // Writing one reply.
    std::chrono::milliseconds writeTimeout{10000};
    std::size_t maxHeaderBytes = 8 * 1024;
    std::size_t maxBodyBytes = 16 * 1024;
};

} // namespace bfs
