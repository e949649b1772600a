#pragma once

#include <cstddef>
#include <string>

namespace bf {

// The limits and trust settings of one HTTP exchange.
struct HttpOptions {
    // Longest time to establish the connection, TLS handshake included.
    long connectTimeoutMillis = 10000;
    // Longest time for the whole exchange, from start to the last byte of the reply.
    long totalTimeoutMillis = 30000;
    // Largest reply body taken; a larger one ends the exchange as a failure while it arrives. Far
    // above any real reply, and small enough that reading it never holds up a frame.
    std::size_t maxReplyBytes = std::size_t{1} << 20;
    // File of trusted certificate authorities in PEM; empty for the system's default.
    std::string caBundle;
};

} // namespace bf
