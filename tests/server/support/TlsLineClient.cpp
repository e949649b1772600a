/*
 * Connects and shakes hands in the constructor and sets ssl_ only when both worked, so a non-null
 * ssl_ is what the other methods test. ReadLine cuts lines out of buffer_ and refills it from
 * SSL_read; bytes after an LF wait there for the next call. ReadUntil repeats ReadLine and drops
 * the lines that do not match.
 */
#include "server/support/TlsLineClient.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>

namespace bfs::test {

TlsLineClient::TlsLineClient(int port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return;
    }
    const int on = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    context_ = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, socket_);
    if (SSL_connect(ssl) != 1) {
        // ssl_ is still null here, so the destructor would not free this session; it does free
        // context_ and close the socket.
        SSL_free(ssl);
        return;
    }
    ssl_ = ssl;
}

TlsLineClient::~TlsLineClient() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

bool TlsLineClient::Send(std::string_view line) {
    const std::string text = std::string(line) + "\n";
    return ssl_ != nullptr && SSL_write(ssl_, text.data(), static_cast<int>(text.size())) > 0;
}

std::optional<std::string> TlsLineClient::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ssl_ != nullptr) {
        // The buffer comes before the clock: a line already received is returned even when no time
        // is left.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        // With 1.5 s left this is 1 s and 500000 µs. A zero value would switch the time-out off,
        // which the return above rules out.
        timeval wait{static_cast<time_t>(left.count() / 1000000),
                     static_cast<suseconds_t>(left.count() % 1000000)};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::array<char, 4096> chunk{};
        const int count = SSL_read(ssl_, chunk.data(), static_cast<int>(chunk.size()));
        if (count <= 0) {
            return std::nullopt;
        }
        buffer_.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return std::nullopt;
}

std::optional<std::string> TlsLineClient::ReadUntil(std::string_view prefix,
                                                    std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Each skipped line uses up part of the one limit, so a stream of other lines cannot
        // extend it. Once the time is up, a last call with 1 ms still takes a waiting line.
        auto line = ReadLine(std::max(left, std::chrono::milliseconds(1)));
        // An empty result, from a time-out or a close, goes back the same way as a match.
        if (!line || line->starts_with(prefix)) {
            return line;
        }
        if (left.count() <= 0) {
            return std::nullopt;
        }
    }
}

} // namespace bfs::test
