#pragma once

#include "server/proxy/ProxyHeader.h"

#include <string>

namespace bfs {

// Takes the PROXY header off the start of a connection from a trusted proxy before TLS begins:
// the bytes are looked at without taking them until a whole header is there, then exactly the
// header is read, so whatever follows stays in the socket for TLS. A connection from a trusted
// proxy without a header (a plain health check, a direct client) is left as it is.
class ProxyPrologue {
public:
    enum class Step {
        Wait,     // nothing decided yet: call again when the socket is readable
        Done,     // carry on with TLS; Address() says whose connection it is
        Rejected, // a malformed header, or the connection ended: close it
    };

    // For a connection whose peer is `peerAddress`, on the non-blocking socket `fd`.
    ProxyPrologue(int fd, std::string peerAddress);

    Step Advance();
    // The client's address: the header's source when it named one, otherwise the peer's.
    const std::string& Address() const { return address_; }
    // What was wrong, after Rejected.
    const std::string& Problem() const { return problem_; }

private:
    int fd_;
    std::string address_;
    std::string problem_;
};

} // namespace bfs
