/*
 * Opens a loopback TCP socket in the constructor, records the port the kernel gave it, and holds
 * the descriptor until destruction.
 */
#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace bf::test {

LoopbackListener::LoopbackListener(const char* owner, int backlog, int receiveBuffer) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    // Zero-initialising leaves sin_port at 0, which makes bind pick a free port, so listeners in
    // parallel tests do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, backlog) != 0) {
        // The destructor does not run when a constructor throws, so the descriptor is released
        // here.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw std::runtime_error(std::string(owner) + ": cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    ::close(fd_);
}

void LoopbackListener::Shutdown() {
    ::shutdown(fd_, SHUT_RDWR);
}

} // namespace bf::test
