#pragma once

#include "common/LineSplitter.h"
#include "server/line/Asio.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bfs {

// One client's TLS connection: runs the handshake within a time limit, cuts what arrives into
// lines of bounded length, and writes queued lines one write at a time (all waiting lines go out
// together). Every callback keeps the connection alive; the owner learns of each line and of the
// end through its hooks, all on the event loop's thread.
class LineConnection : public std::enable_shared_from_this<LineConnection> {
public:
    using Id = std::uint64_t;

    // What the owner is told.
    class Hooks {
    public:
        virtual ~Hooks() = default;
        // The handshake succeeded.
        virtual void Opened(Id id) = 0;
        // A complete line arrived (without terminator; a byte-order mark at the start is dropped).
        virtual void Line(Id id, std::string_view line) = 0;
        // The connection is gone; called once, also when the handshake never completed.
        virtual void Ended(Id id, std::string_view why) = 0;
    };

    struct Limits {
        std::size_t maxLineBytes = 4096;
        // Output waiting for a slow reader beyond this closes the connection.
        std::size_t maxPendingBytes = 256 * 1024;
        std::chrono::milliseconds handshakeTimeout{5000};
        // How long a closing connection waits for the peer's end before it lets go.
        std::chrono::milliseconds lingerTimeout{2000};
    };

    LineConnection(tcp::socket socket, asio::ssl::context& context, Id id, Hooks& hooks, Limits limits);

    // Starts the handshake, then reading.
    void Start();
    // Queues one line; LF is added.
    void Send(std::string_view line);
    // Ends the connection once the queued lines are written; nothing more is read or handed on.
    void Close();

    Id GetId() const { return id_; }

private:
    void Read();
    void Write();
    void Linger();
    void Finish(std::string_view why);

    asio::ssl::stream<tcp::socket> stream_;
    asio::steady_timer timer_;
    Id id_;
    Hooks& hooks_;
    Limits limits_;
    bf::LineSplitter splitter_;
    std::string pending_; // lines waiting for the next write
    std::string writing_; // the write in flight
    bool open_ = false;   // the handshake succeeded
    bool closing_ = false;
    bool lingering_ = false;
    bool finished_ = false;
};

} // namespace bfs
