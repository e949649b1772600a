/*
 * Peeks at the start of a connection, has ProxyHeader::Parse judge the bytes, and consumes them
 * once the header is complete. Until then the socket keeps everything, so Advance holds no partial
 * state and starts afresh at each call. Address() changes just when a proxied header has been
 * fully taken.
 */
#include "server/proxy/ProxyPrologue.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace bfs {

ProxyPrologue::ProxyPrologue(int fd, std::string peerAddress) : fd_(fd), address_(std::move(peerAddress)) {}

ProxyPrologue::Step ProxyPrologue::Advance() {
    // As large as the longest header Parse accepts, so one peek can show a whole header.
    std::array<unsigned char, ProxyHeader::MaxLength> peeked{};
    ssize_t count = 0;
    do {
        count = ::recv(fd_, peeked.data(), peeked.size(), MSG_PEEK);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Step::Wait;
        }
        problem_ = "the connection failed before its PROXY header";
        return Step::Rejected;
    }
    if (count == 0) {
        problem_ = "the connection ended before its PROXY header";
        return Step::Rejected;
    }
    const auto header =
        ProxyHeader::Parse(std::span<const unsigned char>(peeked.data(), static_cast<std::size_t>(count)));
    switch (header.status) {
    case ProxyHeader::Status::NeedMore:
        return Step::Wait;
    // Nothing was consumed, so TLS will read these same bytes.
    case ProxyHeader::Status::NotProxy:
        return Step::Done;
    case ProxyHeader::Status::Malformed:
        problem_ = "a malformed PROXY header";
        return Step::Rejected;
    case ProxyHeader::Status::Local:
    case ProxyHeader::Status::Proxied:
        break;
    }
    // The header is all there (it was peeked): take exactly it.
    std::size_t taken = 0;
    // Asking for no more than what is left of the header keeps the first TLS bytes in the socket.
    // The buffer may be overwritten here, since the parsed result holds its own copy of the
    // address.
    while (taken < header.length) {
        const ssize_t read = ::recv(fd_, peeked.data(), header.length - taken, 0);
        if (read <= 0 && !(read < 0 && errno == EINTR)) {
            problem_ = "the connection failed inside its PROXY header";
            return Step::Rejected;
        }
        // An interrupted read adds nothing and is tried again.
        taken += read > 0 ? static_cast<std::size_t>(read) : 0;
    }
    if (header.status == ProxyHeader::Status::Proxied) {
        address_ = header.sourceAddress;
    }
    return Step::Done;
}

} // namespace bfs
