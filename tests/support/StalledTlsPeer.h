#pragma once

#include "net/NetworkClient.h"
#include "support/LoopbackListener.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace bf::test {

// A TLS server on 127.0.0.1 that accepts one connection, completes the handshake with the test
// certificate, sends the line "HELLO" when asked and then never reads again, so that a client's writes fill
// the socket and stall (for write time-outs). Its receive buffer is kept small so that this happens soon.
class StalledTlsPeer {
public:
    StalledTlsPeer();
    ~StalledTlsPeer();
    StalledTlsPeer(const StalledTlsPeer&) = delete;
    StalledTlsPeer& operator=(const StalledTlsPeer&) = delete;

    // Options for a NetworkClient that connects here and accepts its certificate.
    NetworkClient::Options ClientOptions() const;

    // Whether the handshake with a client has completed, waiting up to five seconds.
    bool WaitForHandshake();

    // Sends Greeting once the handshake has completed.
    void Greet();

    static constexpr char Greeting[] = "HELLO\n";

private:
    void Serve();

    // A small receive buffer (accepted sockets inherit it) fills soon.
    LoopbackListener listener_{"StalledTlsPeer", 1, 16 * 1024};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool handshakeDone_ = false;
    bool greet_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace bf::test
