#pragma once

#include "net/NetworkEventArgsBase.h"
#include "net/NetworkEventArgsDisconnect.h"
#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bf {

class Configuration;
class Log;

// The transport of the game-server link: one TCP connection wrapped in TLS with a pinned server
// certificate, carrying UTF-8 lines both ways. Creation connects; a reader thread then cuts the
// received stream into lines and raises OnServerCommandReceived for each, and OnDisconnect when the
// connection is lost. One client serves one connection.
//
// Sending never waits for the network: a line is put on a send queue (a lock of its own), and a writer thread
// of the client writes the queue out within the write time limit. Every call on the TLS session is made under
// the session lock, so the reader and the writer never use it at once: the socket is non-blocking, each waits
// in poll() without the lock and reads or writes under it.
//
// Must not be destroyed from one of its own event handlers (the destructor joins both threads).
class NetworkClient {
public:
    // Where to connect and what to expect there.
    struct Options {
        std::string host;
        int port = 8085;
        // SHA-1 of the server certificate's DER encoding, 40 uppercase hexadecimal digits.
        std::string thumbprint;
        // Bound on resolving, connecting and the TLS handshake together.
        std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
        // Bound on the writer's wait for the socket to take more bytes: a server that stops reading
        // loses the connection instead of holding the send queue for ever.
        std::chrono::milliseconds writeTimeout{std::chrono::seconds(10)};
        // A descriptor that becomes readable when the attempt is to be given up (the owner is going
        // away), or -1: creation then fails at once instead of at the time limit. Not owned.
        int abandonFd = -1;
        // Bytes the send queue may hold; a line that would pass it loses the connection, as a
        // write timeout does (the lines behind a stalled write would only pile up).
        std::size_t sendQueueBytes = 4 * 1024 * 1024;

        // Reads server.host, server.port, server.thumbprint, server.connect_timeout_seconds and
        // server.write_timeout_seconds; a refused time limit is logged and keeps its default.
        static Options FromConfiguration(const Configuration& configuration, Log& log);
    };

    // The step of creation that failed.
    enum class ConnectStep { Resolve, Connect, Handshake, CertificatePin, TimeLimit };

    // Raised by the constructor when no connection results; what() names the step and the cause.
    class ConnectError : public std::runtime_error {
    public:
        ConnectError(ConnectStep step, const std::string& message);
        ConnectStep Step() const { return step_; }

    private:
        ConnectStep step_;
    };

    // Connects and completes the TLS handshake within options.connectTimeout, then starts the
    // reader and writer threads. Throws ConnectError on failure; a thumbprint mismatch also prints
    // "Certificate thumbprint mismatch!" to standard output.
    NetworkClient(Options options, Log& log);

    // Closes the connection at once, dropping lines not yet written, and joins both threads.
    ~NetworkClient();

    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    // Queues one line (without terminator) for the writer thread and returns at once; lines go out
    // in the order queued. On a closed connection the line is dropped; a line holding CR or LF is
    // refused; both are logged. When a write fails, the socket takes no more bytes within the write
    // time limit, or the queue would pass its byte limit, the connection is lost: the reader raises
    // OnDisconnect with the reason and then ConnectionLostMessage, as for a failed read.
    void SendMessage(std::string_view message);

    // Ends the connection at the caller's request; no disconnect notice follows, and no received
    // line is raised any more. Lines already queued are still written (within the write time
    // limit) before the connection closes; Disconnect itself does not wait for them.
    void Disconnect();

    // Whether Disconnect has been called; a handler that waits (for room in a queue) stops waiting
    // when it is.
    bool Disconnecting() const { return IntentionalDisconnecting; }

    // Whether the connection was lost (a notice was raised). The reader runs from creation on, so
    // a connection can be lost before its owner subscribes to OnDisconnect; the owner asks this
    // after subscribing so that such a loss is not missed.
    bool Lost() const { return lost_; }

    // Cuts the connection under the TLS session, as a network that goes away does: no close_notify,
    // and the loss is reported like any other (the reader raises OnDisconnect). For tests that drop
    // a connection on purpose.
    void Sever();
    // The connection's local TCP port (0 when unknown), for tests that cut it from outside.
    int LocalPort() const;

    // Raised on the reader thread for every received line. The record lives for the call only (the
    // reader reuses its storage for the next line); a handler that keeps it keeps a copy.
    Event<NetworkClient&, const NetworkEventArgsBase&> OnServerCommandReceived;

    // Raised on the reader thread when the connection is lost, never after Disconnect.
    Event<NetworkClient&, const NetworkEventArgsDisconnect&> OnDisconnect;

    // The text raised when the server ended the stream.
    static constexpr std::string_view StreamEndedMessage = "data is null?!?!";
    // The text raised when the reader thread ends without Disconnect.
    static constexpr std::string_view ConnectionLostMessage = "?";

private:
    struct Session; // the socket and the TLS session; defined next to the OpenSSL code

    void ListenForMessages();
    // What the pre-read test saw of the socket: the connection is gone, or it is there with or
    // without bytes waiting.
    enum class SocketState { Lost, Idle, Readable };
    SocketState TestSocket() const;
    void HandleServerMessage(std::string_view line);
    void RaiseDisconnect(std::string_view message);
    // The notices of a connection lost without Disconnect: a write failure's reason, if any, then
    // ConnectionLostMessage.
    void RaiseConnectionLost();
    // The writer thread's body: writes the queue out until the connection closes.
    void WriteQueuedLines();
    // Writes the bytes completely, giving the lock up while the socket has no room; false when the
    // connection was closed meanwhile or the write failed (then the connection is lost).
    bool WriteLocked(std::unique_lock<std::mutex>& lock, std::string_view payload);
    // Loses the connection for a failed send: the reader raises the reason.
    void FailWriteLocked(const std::string& reason);
    void CloseLocked();

    Options options_;
    Log& log_;
    std::unique_ptr<Session> session_;

    // Guards every call on the TLS session and the three fields below it.
    mutable std::mutex mutex_;
    bool writing_ = false;     // a write is part way through a TLS record
    bool closed_ = false;      // shut down by Disconnect, the reader's end or a failed send
    std::string writeFailure_; // why a send gave up the connection; raised by the reader

    // The send queue, under a lock of its own so that queuing a line never waits while the writer
    // writes. Taken after mutex_ when both are held.
    std::mutex sendMutex_;
    std::condition_variable sendReady_; // lines were queued, or the writer is to stop or close
    std::string sendQueue_;             // queued lines, each with its LF
    bool sendClosed_ = false;           // no more lines are taken
    bool closing_ = false;              // Disconnect: the writer closes once the queue is written
    bool stopWriter_ = false;           // the connection is closed: the writer ends
    bool writerBusy_ = false;           // the writer holds lines taken from the queue

    NetworkEventArgsBase lineRecord_; // the reader thread's record of the current line
    // The reader thread's way to raise OnServerCommandReceived, once for each line.
    Event<NetworkClient&, const NetworkEventArgsBase&>::Raiser lineRaiser_{OnServerCommandReceived};

    std::atomic<bool> IntentionalDisconnecting{false};
    std::atomic<bool> lost_{false}; // set before the first disconnect notice is raised
    std::thread thread;
    std::thread writer_;
};

} // namespace bf
