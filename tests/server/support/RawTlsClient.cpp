/*
 * Drives a blocking loopback socket, plain at first and through OpenSSL once Handshake has created
 * ssl_. Received bytes collect in buffer_, which ReadReply and ReadLine search before they ask
 * ReadMore for more, so whatever follows one reply or line stays for the next call. Each of these
 * reads turns its limit into one deadline shared by all its rounds. WaitClosed bypasses buffer_
 * and drops what it receives, so it belongs at the end of a conversation.
 */
#include "server/support/RawTlsClient.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bfs::test {

namespace {

// A deadline that has passed gives 0, because poll takes a negative time-out as "wait forever";
// with 0 it still reports data that has already arrived.
int MillisLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

RawTlsClient::RawTlsClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // The value -1 marks "not connected" for Connected() and for the methods that test fd_.
        fd_ = -1;
    }
    if (fd_ >= 0) {
        // Without Nagle's algorithm small writes leave at once, so the peer sees the pieces when
        // the test writes them.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
}

RawTlsClient::~RawTlsClient() {
    // Both calls accept null, which is what they get when Handshake never ran. SSL_set_fd leaves
    // the socket's ownership here, so it is closed separately.
    SSL_free(ssl_);
    SSL_CTX_free(context_);
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool RawTlsClient::SendPlain(std::string_view bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would
    // end the test program. A partial write counts as a failure.
    return fd_ >= 0 &&
           ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool RawTlsClient::Handshake(std::chrono::milliseconds limit) {
    if (fd_ < 0) {
        return false;
    }
    context_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, fd_);
    // A receive timeout bounds the blocking handshake.
    timeval timeout{static_cast<time_t>(limit.count() / 1000),
                    static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const bool done = SSL_connect(ssl_) == 1;
    // A zero time-out means none: later reads are bounded by poll in WaitReadable instead.
    timeval none{};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    return done;
}

std::string RawTlsClient::PeerThumbprint() const {
    // The get1 call takes a reference of its own, released by X509_free below. Without a handshake
    // the pointer is null and the answer is an empty string.
    X509* certificate = ssl_ != nullptr ? SSL_get1_peer_certificate(ssl_) : nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::string hex;
    if (certificate != nullptr && X509_digest(certificate, EVP_sha1(), digest, &length) == 1) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        for (unsigned int i = 0; i < length; ++i) {
            // High half first: the byte 0x3F becomes "3F", and the 20 bytes of a SHA-1 become 40
            // digits.
            hex += Digits[digest[i] >> 4];
            hex += Digits[digest[i] & 0x0F];
        }
    }
    X509_free(certificate);
    return hex;
}

bool RawTlsClient::Send(std::string_view bytes) {
    if (ssl_ == nullptr) {
        return false;
    }
    return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

bool RawTlsClient::WaitReadable(std::chrono::steady_clock::time_point deadline) const {
    // Bytes OpenSSL has already decrypted no longer show on the socket, so poll alone could wait
    // for data that is here.
    if (ssl_ != nullptr && SSL_pending(ssl_) > 0) {
        return true;
    }
    pollfd wanted{fd_, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&wanted, 1, MillisLeft(deadline));
        // A signal only interrupts the wait; the next round computes the remaining time anew. A
        // result of 0 is the time-out and answers false.
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

bool RawTlsClient::ReadMore(std::chrono::steady_clock::time_point deadline) {
    char chunk[4096];
    while (fd_ >= 0) {
        if (!WaitReadable(deadline)) {
            return false;
        }
        const int count = ssl_ != nullptr ? SSL_read(ssl_, chunk, sizeof chunk)
                                          : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
        if (count > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(count));
            return true;
        }
        // WANT_READ means that what arrived held no complete application data yet, so the loop
        // waits again under the same deadline. On a plain socket, a count of 0 or less ends the
        // reading.
        if (ssl_ == nullptr || SSL_get_error(ssl_, count) != SSL_ERROR_WANT_READ) {
            return false;
        }
    }
    return false;
}

std::optional<std::string> RawTlsClient::ReadReply(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto headEnd = buffer_.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            std::size_t length = 0;
            const auto field = buffer_.find("Content-Length: ");
            // A match beyond headEnd lies in the body and is ignored; without the field the body
            // counts as empty. The 16 below is the length of "Content-Length: ".
            if (field != std::string::npos && field < headEnd) {
                length = std::stoul(buffer_.substr(field + 16));
            }
            // The 4 is the blank line's CR LF CR LF: with headEnd 40 and length 5 the reply is
            // complete at 49 bytes.
            if (buffer_.size() >= headEnd + 4 + length) {
                auto reply = buffer_.substr(0, headEnd + 4 + length);
                buffer_.erase(0, reply.size());
                return reply;
            }
        }
        if (!ReadMore(deadline)) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> RawTlsClient::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            auto line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (!ReadMore(deadline)) {
            return std::nullopt;
        }
    }
}

bool RawTlsClient::WaitClosed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char chunk[4096];
    while (WaitReadable(deadline)) {
        // Read what is left at the TCP level: the end of stream is what the test waits for.
        const ssize_t count = ::recv(fd_, chunk, sizeof chunk, 0);
        // End of stream gives 0 and a reset gives -1; both count as closed.
        if (count <= 0) {
            return true;
        }
    }
    return false;
}

std::string FormPost(std::string_view path, std::string_view body, bool keepAlive) {
    // HTTP/1.1 keeps a connection open by default, so only closing needs a header. The body goes
    // out as given, without form encoding.
    return "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + (keepAlive ? "" : "Connection: close\r\n") + "\r\n" +
           std::string(body);
}

} // namespace bfs::test
