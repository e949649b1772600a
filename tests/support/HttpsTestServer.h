#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace bf::test {

// An HTTPS/1.1 server on 127.0.0.1 (a port the system picks) for tests: it serves with its own
// self-signed certificate for 127.0.0.1 and localhost, records every request and answers with the
// reply its handler gives, on keep-alive connections, one thread per connection.
class HttpsTestServer {
public:
    // One request as it arrived.
    struct Request {
        std::string method;
        std::string path;
        // Header names in lower case.
        std::map<std::string, std::string> headers;
        std::string body;

        // The body read as an application/x-www-form-urlencoded form, fields in order.
        std::vector<std::pair<std::string, std::string>> Fields() const;
        // The names of those fields, in order.
        std::vector<std::string> FieldNames() const;
        // The value of a field; empty when missing.
        std::string Field(std::string_view name) const;
    };

    // What to answer; `never` holds the connection open without answering until the server stops.
    struct Reply {
        int status = 200;
        std::string reason = "OK";
        std::string body;
        bool never = false;
    };

    using Handler = std::function<Reply(const Request&)>;

    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // The port it listens on.
    int Port() const { return port_; }

    // "https://127.0.0.1:" and the port.
    std::string BaseUrl() const;

    // A PEM file holding the server's certificate, to trust it as a certificate authority.
    static const std::string& CaBundlePath();

    // Replaces the handler (default: 200 with "{}").
    void SetHandler(Handler handler);

    // Answers every request with the same reply.
    void ReplyWith(Reply reply);

    // Answers each request by its path; other paths get 404.
    void ReplyByPath(std::map<std::string, Reply> replies);

    // Every request so far, oldest first.
    std::vector<Request> Requests() const;

    // How many requests have arrived.
    int RequestCount() const;

    // How many connections were accepted.
    int ConnectionCount() const { return connections_.load(); }

    // Decodes one form-encoded text ("+" as space, "%XX" as a byte).
    static std::string Decode(std::string_view text);

    // A loopback port on which nothing listens (bound once and released).
    static int UnusedPort();

private:
    void AcceptLoop();
    void Serve(int socket);
    bool Stopping() const { return stopping_.load(); }

    int listener_ = -1;
    int port_ = 0;
    void* context_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    Handler handler_;
    std::vector<Request> requests_;
    std::vector<int> openSockets_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

} // namespace bf::test
