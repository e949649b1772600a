#pragma once

#include "support/LoopbackListener.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace bf::test {

// A TLS server on 127.0.0.1 for one connection whose handshake waits until the test opens the gate:
// a client connecting to it is held mid-connect for as long as the test needs. Once open, it
// completes the handshake with the test certificate and records everything the client sends until
// the client closes.
class GatedTlsPeer {
public:
    GatedTlsPeer();
    ~GatedTlsPeer();
    GatedTlsPeer(const GatedTlsPeer&) = delete;
    GatedTlsPeer& operator=(const GatedTlsPeer&) = delete;

    int Port() const { return listener_.Port(); }

    // Whether a client has connected (its TCP connection is accepted), waiting up to five seconds.
    bool WaitForClient();

    // Lets the handshake go ahead.
    void Open();

    // What the client sent inside TLS once it has closed the connection, waiting up to five seconds;
    // nothing when the handshake failed or the client did not close in time.
    std::optional<std::string> ReceivedUntilClose();

private:
    void Serve();

    LoopbackListener listener_{"GatedTlsPeer", 1};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool accepted_ = false;
    bool open_ = false;
    bool stop_ = false;
    bool closed_ = false;
    bool handshakeFailed_ = false;
    std::string received_;
    std::thread thread_;
};

} // namespace bf::test
