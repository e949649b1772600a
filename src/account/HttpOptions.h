#pragma once

#include <string>

namespace bf {

// The limits and trust settings of one HTTP exchange.
struct HttpOptions {
    // Longest time to establish the connection, TLS handshake included.
    long connectTimeoutMillis = 10000;
    // Longest time for the whole exchange, from start to the last byte of the reply.
    long totalTimeoutMillis = 30000;
    // File of trusted certificate authorities in PEM; empty for the system's default.
    std::string caBundle;
};

} // namespace bf
