#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct ssl_st;     // OpenSSL's SSL
struct ssl_ctx_st; // OpenSSL's SSL_CTX

namespace bfs::test {

// A blocking TLS line client on 127.0.0.1 for tests that need exact control of what goes on the
// wire and when: it writes lines or raw bytes and reads lines with a time limit. It checks no
// certificate (the tests talk only to their own server).
class TlsLineClient {
public:
    // Connects and completes the handshake; Connected() says whether that worked.
    explicit TlsLineClient(int port);
    ~TlsLineClient();

    TlsLineClient(const TlsLineClient&) = delete;
    TlsLineClient& operator=(const TlsLineClient&) = delete;

    bool Connected() const { return ssl_ != nullptr; }
    // Writes one line with its LF inside TLS; false when the write failed.
    bool Send(std::string_view line);
    // The next line without its LF, or nothing when none came within the limit or the server closed.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Reads lines until one starts with `prefix`; answers it, or nothing on a time-out or close.
    std::optional<std::string> ReadUntil(std::string_view prefix,
                                         std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The socket, for writing bytes outside TLS.
    int Socket() const { return socket_; }

private:
    int socket_ = -1;
    ssl_ctx_st* context_ = nullptr;
    ssl_st* ssl_ = nullptr;
    std::string buffer_;
};

} // namespace bfs::test
