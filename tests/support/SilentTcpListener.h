#pragma once

#include "support/LoopbackListener.h"

namespace bf::test {

// A TCP listener on 127.0.0.1 that accepts connections and never says a word: a TLS client
// connecting to it hangs in its handshake (for connect time-outs). The kernel completes the TCP
// handshake for queued connections; nobody ever reads them.
class SilentTcpListener {
public:
    // The port it listens on.
    int Port() const { return listener_.Port(); }

private:
    LoopbackListener listener_{"SilentTcpListener", 16};
};

} // namespace bf::test
