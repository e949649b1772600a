#pragma once

namespace bf::test {

// A TCP listener on 127.0.0.1 that accepts connections and never says a word: a TLS client
// connecting to it hangs in its handshake (for connect time-outs).
class SilentTcpListener {
public:
    SilentTcpListener();
    ~SilentTcpListener();
    SilentTcpListener(const SilentTcpListener&) = delete;
    SilentTcpListener& operator=(const SilentTcpListener&) = delete;

    // The port it listens on.
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
};

} // namespace bf::test
