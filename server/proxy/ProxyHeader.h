#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace bfs {

// The PROXY protocol's version 2 header, which a TCP proxy (HAProxy's send-proxy-v2) puts before
// a connection's first byte to say whose connection it is: a 12-byte signature, version and
// command, address family, the length of the rest, then the addresses and optional extensions.
class ProxyHeader {
public:
    enum class Status {
        NeedMore,  // the bytes so far may start a header
        NotProxy,  // the bytes do not start with the signature
        Malformed, // a signature, then something this server does not take
        Local,     // the LOCAL command (a health check): the connection is the proxy's own
        Proxied,   // the PROXY command with the client's TCP address
    };

    struct Result {
        Status status = Status::NeedMore;
        std::size_t length = 0;    // bytes of the whole header, when Local or Proxied
        std::string sourceAddress; // the client's address, when Proxied ("203.0.113.7", "2001:db8::1")
        int sourcePort = 0;
    };

    // The longest header taken (addresses and extensions); a longer one is Malformed.
    static constexpr std::size_t MaxLength = 16 + 216;

    // Reads a header at the start of `bytes`.
    static Result Parse(std::span<const unsigned char> bytes);
};

} // namespace bfs
