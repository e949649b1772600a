#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct ssl_st;
struct ssl_ctx_st;

namespace bfs::test {

// A client that does exactly what a test says, byte by byte: a TCP connection to 127.0.0.1, a
// TLS handshake only when asked (no certificate check), writes of any size, and waits with a
// deadline for a reply or for the server to close. For slow, idle and malformed peers.
class RawTlsClient {
public:
    // Connects (TCP only); Connected() says whether it worked.
    explicit RawTlsClient(int port);
    ~RawTlsClient();
    RawTlsClient(const RawTlsClient&) = delete;
    RawTlsClient& operator=(const RawTlsClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    // Writes bytes before any TLS (a PROXY header, or garbage); false when the write failed.
    bool SendPlain(std::string_view bytes);
    // The TLS handshake; false when it failed or took longer than `limit`.
    bool Handshake(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The SHA-1 of the server's certificate after the handshake, 40 uppercase hex digits.
    std::string PeerThumbprint() const;
    // Writes over TLS; false when the write failed.
    bool Send(std::string_view bytes);
    // Reads one HTTP reply (head and a Content-Length body) within `limit`; nothing on failure.
    std::optional<std::string> ReadReply(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Reads one line over TLS (without LF) within `limit`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits until the server ends the connection (end of stream or reset), up to `limit`; whether it did.
    bool WaitClosed(std::chrono::milliseconds limit);

private:
    // Waits until the socket can be read, up to the deadline.
    bool WaitReadable(std::chrono::steady_clock::time_point deadline) const;
    // Reads more into buffer_ (TLS or plain); false on end, error or deadline.
    bool ReadMore(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    ssl_ctx_st* context_ = nullptr;
    ssl_st* ssl_ = nullptr;
    std::string buffer_;
};

// A request of the account service's shape: a form post with a body.
std::string FormPost(std::string_view path, std::string_view body, bool keepAlive = true);

} // namespace bfs::test
