/*
 * Runs a small HTTPS server for tests on its own threads. One thread accepts connections and
 * starts a worker for each, which does the TLS handshake and then loops: read a request, record
 * it, ask the handler for a reply, write it. The handler, the recorded requests, the open sockets
 * and the workers are shared under one mutex, while the stop flag is atomic. Waits for incoming
 * data poll that flag, and the destructor shuts the sockets down to end blocked reads before it
 * joins the workers.
 */
#include "support/HttpsTestServer.h"

#include "common/FormUrlCodec.h"
#include "support/TestCertificate.h"
#include "support/TestTlsContext.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace bf::test {

namespace {

// Waits until the socket can be read, checking every 20 ms whether to give up.
bool WaitReadable(int socket, const std::function<bool()>& stopping) {
    // A timed-out poll returns 0 and an interrupted one gives EINTR; both go round again, so a
    // stop is noticed within about 20 ms. Other errors give up.
    while (!stopping()) {
        pollfd entry{socket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 20);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

std::string Lower(std::string text) {
    // The unsigned char parameter matters: passing a negative char to tolower is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

// Splits on '&' and then on the first '=' before decoding, so an encoded separator inside a value
// stays part of it. For example "a=1%262&b" gives ("a", "1&2") and ("b", "").
std::vector<std::pair<std::string, std::string>> HttpsTestServer::Request::Fields() const {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    while (start < body.size()) {
        auto end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string_view pair(body.data() + start, end - start);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) {
            fields.emplace_back(Decode(pair), "");
        } else {
            fields.emplace_back(Decode(pair.substr(0, equals)), Decode(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

std::vector<std::string> HttpsTestServer::Request::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& field : Fields()) {
        names.push_back(field.first);
    }
    return names;
}

// When a name occurs more than once, the first value wins.
std::string HttpsTestServer::Request::Field(std::string_view name) const {
    for (const auto& field : Fields()) {
        if (field.first == name) {
            return field.second;
        }
    }
    return {};
}

std::string HttpsTestServer::Decode(std::string_view text) {
    return FormUrlCodec::Decode(text);
}

int HttpsTestServer::UnusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at zero, which makes bind pick a free one; getsockname then reads back
    // which.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

HttpsTestServer::HttpsTestServer() {
    // A peer that goes away mid-write must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    context_ = NewTestServerContext();
    handler_ = [](const Request&) { return Reply{200, "OK", "{}", false}; };
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0) {
        throw std::runtime_error("HttpsTestServer: cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last because AcceptLoop and the workers use the listener, the context and
    // the handler set up above.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpsTestServer::~HttpsTestServer() {
    stopping_ = true;
    stopped_.notify_all();
    // The acceptor is joined first, so no socket or worker can be added while the lists below are
    // walked.
    acceptor_.join();
    {
        std::lock_guard lock(mutex_);
        for (const int socket : openSockets_) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    // The lock is released by now because each worker takes it on its way out; joining while
    // holding it would deadlock.
    for (auto& worker : workers_) {
        worker.join();
    }
    ::close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

std::string HttpsTestServer::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port_);
}

const std::string& HttpsTestServer::CaBundlePath() {
    return TestCertificate::Shared().caBundlePath;
}

// A request that has already taken its copy of the handler is still answered by the old one.
void HttpsTestServer::SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void HttpsTestServer::ReplyWith(Reply reply) {
    SetHandler([reply](const Request&) { return reply; });
}

void HttpsTestServer::ReplyByPath(std::map<std::string, Reply> replies) {
    SetHandler([replies = std::move(replies)](const Request& request) {
        // The match is on the whole request target, so a path with a query string needs its own
        // entry.
        const auto found = replies.find(request.path);
        return found != replies.end() ? found->second : Reply{404, "Not Found", "", false};
    });
}

std::vector<HttpsTestServer::Request> HttpsTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int HttpsTestServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
}

void HttpsTestServer::AcceptLoop() {
    while (WaitReadable(listener_, [this] { return Stopping(); })) {
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0) {
            continue;
        }
        const int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        ++connections_;
        // The socket is listed before its worker starts, and both happen under the lock, so the
        // worker can't try to remove the entry before it exists.
        std::lock_guard lock(mutex_);
        openSockets_.push_back(socket);
        workers_.emplace_back([this, socket] { Serve(socket); });
    }
}

void HttpsTestServer::Serve(int socket) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, socket);
    const auto stopping = [this] { return Stopping(); };
    std::string buffer;
    auto readMore = [&] {
        // Bytes that OpenSSL has already decrypted no longer show up in poll, so they are checked
        // first; otherwise the worker could wait for data it already holds.
        if (SSL_pending(ssl) == 0 && !WaitReadable(socket, stopping)) {
            return false;
        }
        char chunk[16384];
        const int got = SSL_read(ssl, chunk, sizeof chunk);
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    };
    bool open = SSL_accept(ssl) == 1;
    while (open) {
        std::size_t headerEnd;
        // The blank line may arrive split over several reads, so the whole buffer is searched
        // again after each one.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore()) {
                open = false;
                break;
            }
        }
        if (!open) {
            break;
        }
        Request request;
        const std::string head = buffer.substr(0, headerEnd);
        // What follows the blank line stays in the buffer: it is the start of the body or of the
        // next request.
        buffer.erase(0, headerEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const auto firstBlank = requestLine.find(' ');
        const auto secondBlank = requestLine.find(' ', firstBlank + 1);
        request.method = requestLine.substr(0, firstBlank);
        // In "POST /a HTTP/1.1" the blanks are at 4 and 7, so the path is the 7 - 4 - 1 = 2
        // characters from 5.
        request.path = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
        // lineEnd marks the line break before the header being read. The last header has no break
        // after it, so next is npos and the rest of the head is taken.
        while (lineEnd != std::string::npos) {
            const auto next = head.find("\r\n", lineEnd + 2);
            const std::string line =
                head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                auto value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // A repeated header keeps its last value.
                request.headers[Lower(line.substr(0, colon))] = value;
            }
            lineEnd = next;
        }
        const auto length = request.headers.count("content-length")
                                ? static_cast<std::size_t>(std::stoul(request.headers["content-length"]))
                                : 0;
        while (buffer.size() < length && open) {
            open = readMore();
        }
        if (!open) {
            break;
        }
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);

        Handler handler;
        {
            // The request is recorded before it is answered, so a test can see it while the reply
            // is held back. The handler is copied so that it runs without the lock, and one that
            // blocks doesn't stall other connections.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            handler = handler_;
        }
        const Reply reply = handler(request);
        if (reply.never) {
            std::unique_lock lock(mutex_);
            // Waiting releases the mutex, so other connections and the request getters go on
            // working meanwhile.
            stopped_.wait(lock, [this] { return Stopping(); });
            break;
        }
        // The connection stays open after a reply, so the client needs Content-Length to know
        // where the body ends.
        const std::string response =
            "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size()) +
            "\r\n\r\n" + reply.body;
        if (SSL_write(ssl, response.data(), static_cast<int>(response.size())) <= 0) {
            break;
        }
    }
    SSL_free(ssl);
    // Unlisting and closing under one lock keeps the destructor from shutting down a descriptor
    // number that has been closed and reused. SSL_free leaves the socket open because SSL_set_fd
    // doesn't take ownership of it.
    std::lock_guard lock(mutex_);
    std::erase(openSockets_, socket);
    ::close(socket);
}

} // namespace bf::test
