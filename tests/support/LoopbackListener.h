#pragma once

namespace bf::test {

// A listening TCP socket on 127.0.0.1 at a port of the system's choosing, closed when the object
// goes: the listening half of the tests' peers.
class LoopbackListener {
public:
    // Listens with the backlog. A receive buffer size above 0 is set before listening, so accepted
    // sockets inherit it. Throws std::runtime_error naming `owner` when it cannot listen.
    LoopbackListener(const char* owner, int backlog, int receiveBuffer = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Fd() const { return fd_; }
    int Port() const { return port_; }

    // Ends an accept() that another thread is blocked in.
    void Shutdown();

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace bf::test
