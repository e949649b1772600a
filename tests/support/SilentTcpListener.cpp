/*
 * Listens on a loopback port without ever calling accept, so a client's connect succeeds but its
 * first read gets no bytes.
 */
#include "support/SilentTcpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace bf::test {

SilentTcpListener::SilentTcpListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the TCP handshake for queued connections; nobody ever reads them.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0) {
        throw std::runtime_error("SilentTcpListener: cannot listen on 127.0.0.1");
    }
    // Port 0 was bound, so the assigned number must be read back from the socket; it arrives in
    // network byte order.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

SilentTcpListener::~SilentTcpListener() {
    ::close(listener_);
}

} // namespace bf::test
