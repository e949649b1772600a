#include "server/line/LineConnection.h"

#include "server/transport/ServerTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace bfs {

namespace {

constexpr std::size_t ReadChunk = 4096;
// The most one read pass takes from a connection before it lets the loop serve the others; the
// rest is read on a later pass. A peer that writes faster than the server reads never holds the
// loop, whatever it sends.
constexpr std::size_t ReadPassBytes = 64 * 1024;

} // namespace

LineConnection::LineConnection(tcp::socket socket, ssl_ctx_st* context, Id id, Hooks& hooks, Limits limits,
                               const TrustedProxies* proxies)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), ssl_(SSL_new(context)), id_(id),
      hooks_(hooks), limits_(limits), remoteAddress_(ServerTls::RemoteAddress(socket_)), proxies_(proxies),
      splitter_(limits.maxLineBytes) {}

LineConnection::Parcel::Parcel(LineConnection& from, tcp protocol, int fd)
    : protocol_(protocol), fd_(fd), ssl_(std::exchange(from.ssl_, nullptr)), id_(from.id_),
      limits_(from.limits_), remoteAddress_(from.remoteAddress_), splitter_(std::move(from.splitter_)),
      pending_(std::move(from.pending_)), written_(from.written_) {}

LineConnection::Parcel::Parcel(Parcel&& other) noexcept
    : protocol_(other.protocol_), fd_(std::exchange(other.fd_, -1)), ssl_(std::exchange(other.ssl_, nullptr)),
      id_(other.id_), limits_(other.limits_), remoteAddress_(std::move(other.remoteAddress_)),
      splitter_(std::move(other.splitter_)), pending_(std::move(other.pending_)), written_(other.written_) {}

LineConnection::Parcel::~Parcel() {
    // A parcel never opened (its loop stopped first) still owns the session and the socket.
    SSL_free(ssl_);
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

LineConnection::LineConnection(Parcel parcel, asio::io_context& loop, Hooks& hooks)
    : socket_(loop), timer_(loop), ssl_(std::exchange(parcel.ssl_, nullptr)), id_(parcel.id_), hooks_(hooks),
      limits_(parcel.limits_), remoteAddress_(std::move(parcel.remoteAddress_)), proxies_(nullptr),
      splitter_(std::move(parcel.splitter_)), pending_(std::move(parcel.pending_)), written_(parcel.written_),
      open_(true) {
    boost::system::error_code error;
    socket_.assign(parcel.protocol_, std::exchange(parcel.fd_, -1), error);
    if (!error) {
        // Asio keeps the non-blocking mode in the socket object, not only on the descriptor.
        socket_.non_blocking(true, error);
    }
    socketState_.fd = socket_.native_handle();
    // The session's BIO pointed at the old connection's state; this one's takes its place.
    BIO* bio = error ? nullptr : bf::NewSocketBio(socketState_);
    if (bio != nullptr) {
        SSL_set_bio(ssl_, bio, bio);
    } else {
        moveFailed_ = true;
    }
}

LineConnection::~LineConnection() {
    // The members still exist in the destructor's body, so the BIO freed with the session can
    // still refer to socketState_.
    SSL_free(ssl_);
}

std::optional<LineConnection::Parcel> LineConnection::Handover() {
    if (!open_ || closing_ || finished_) {
        return std::nullopt;
    }
    boost::system::error_code error;
    const auto local = socket_.local_endpoint(error);
    const int fd = error ? -1 : socket_.release(error);
    if (error) {
        return std::nullopt;
    }
    // The waits this loop still holds end as cancelled and find the connection finished.
    finished_ = true;
    timer_.cancel();
    return Parcel(*this, local.protocol(), fd);
}

void LineConnection::Resume() {
    if (moveFailed_) {
        Finish("could not move the connection");
        return;
    }
    // Lines that came in the same read as the one that moved the connection (a GIVE_UP right
    // after AUTH) are in the splitter already; no new bytes may ever come to wake the read for them.
    auto self = shared_from_this();
    HandBufferedLines();
    if (finished_) {
        return;
    }
    Receive();
    Flush();
}

void LineConnection::Start() {
    if (!ServerTls::Begin(socket_, ssl_, socketState_)) {
        Finish("could not set up TLS");
        return;
    }
    timer_.expires_after(limits_.handshakeTimeout);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (!error && !self->open_) {
            self->Finish("no TLS handshake in time");
        }
    });
    if (proxies_ != nullptr && proxies_->Contains(remoteAddress_)) {
        prologue_ = std::make_unique<ProxyPrologue>(socketState_.fd, remoteAddress_);
        Prologue();
        return;
    }
    Handshake();
}

void LineConnection::Prologue() {
    switch (prologue_->Advance()) {
    case ProxyPrologue::Step::Wait:
        WaitFor(Wait::Read, &LineConnection::Prologue);
        return;
    case ProxyPrologue::Step::Rejected:
        Finish(prologue_->Problem());
        return;
    case ProxyPrologue::Step::Done:
        remoteAddress_ = prologue_->Address();
        prologue_.reset();
        Handshake();
        return;
    }
}

// Keeps at most one wait per direction. The flag is cleared before the step runs, so the step can
// ask to wait again.
void LineConnection::WaitFor(Wait wait, void (LineConnection::*step)()) {
    bool& waiting = wait == Wait::Read ? waitingToRead_ : waitingToWrite_;
    if (waiting) {
        return;
    }
    waiting = true;
    socket_.async_wait(wait == Wait::Read ? tcp::socket::wait_read : tcp::socket::wait_write,
                       [self = shared_from_this(), wait, step](const boost::system::error_code& error) {
                           (wait == Wait::Read ? self->waitingToRead_ : self->waitingToWrite_) = false;
                           // Finish closes the socket, which aborts pending waits; their handlers
                           // must not report a second end.
                           if (self->finished_) {
                               return;
                           }
                           if (error) {
                               self->Finish(error.message());
                               return;
                           }
                           ((*self).*step)();
                       });
}

void LineConnection::ContinueLater(void (LineConnection::*step)()) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), step] {
        if (!self->finished_) {
            ((*self).*step)();
        }
    });
}

bool LineConnection::Retry(int result, void (LineConnection::*step)(), std::string_view what) {
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ) {
        WaitFor(Wait::Read, step);
        return true;
    }
    if (error == SSL_ERROR_WANT_WRITE) {
        WaitFor(Wait::Write, step);
        return true;
    }
    if (error == SSL_ERROR_ZERO_RETURN) {
        Finish("closed by the client");
        return false;
    }
    Finish(std::string(what) + ": " + ServerTls::FailureText(error));
    return false;
}

void LineConnection::Handshake() {
    // An old entry in the error queue would make SSL_get_error report a failure where the call
    // only has to wait.
    ERR_clear_error();
    errno = 0;
    const int result = SSL_do_handshake(ssl_);
    if (result != 1) {
        Retry(result, &LineConnection::Handshake, "TLS handshake failed");
        return;
    }
    // Set before the hook, so that a line sent from Opened goes out at once. Lines queued before
    // the handshake are written by the Flush below.
    open_ = true;
    timer_.cancel();
    hooks_.Opened(id_);
    Receive();
    Flush();
}

void LineConnection::HandBufferedLines() {
    // A closing connection only drains what the peer still sends.
    while (!closing_ && !finished_) {
        const auto line = splitter_.Next();
        if (!line) {
            break;
        }
        hooks_.Line(id_, *line);
    }
}

void LineConnection::Receive() {
    auto self = shared_from_this(); // a hook may drop the owner's reference
    if (lingering_) {
        Drain(); // a wait for reading that was filed before the linger began
        return;
    }
    std::size_t taken = 0;
    while (!finished_ && !lingering_) {
        if (taken >= ReadPassBytes) {
            ContinueLater(&LineConnection::Receive);
            return;
        }
        // Read onto the stack and then handed over, so that the splitter's buffer grows only with
        // what arrives: an idle connection would otherwise keep a whole chunk of room for ever.
        std::array<char, ReadChunk> chunk; // NOLINT: filled by SSL_read
        ERR_clear_error();
        errno = 0;
        const int count = SSL_read(ssl_, chunk.data(), static_cast<int>(chunk.size()));
        if (count <= 0) {
            Retry(count, &LineConnection::Receive, "read failed");
            return;
        }
        splitter_.Append(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
        taken += static_cast<std::size_t>(count);
        HandBufferedLines();
        if (finished_) {
            return;
        }
        if (splitter_.Overflowed() && !closing_) {
            Finish("a line longer than " + std::to_string(limits_.maxLineBytes) + " bytes");
            return;
        }
        if (closing_) {
            splitter_ = bf::LineSplitter(limits_.maxLineBytes);
        }
    }
}

void LineConnection::Send(std::string_view line) {
    if (closing_ || finished_) {
        return;
    }
    // Counts the unwritten bytes and the LF. With 262140 waiting and a limit of 262144, a line of
    // 3 bytes still fits and one of 4 ends the connection.
    if (pending_.size() - written_ + line.size() + 1 > limits_.maxPendingBytes) {
        Finish("the client does not read what it is sent");
        return;
    }
    pending_.append(line).push_back('\n');
    // During a wait for writing the line just joins pending_, and Flush sends it with the rest.
    if (open_ && !waitingToWrite_) {
        Flush();
    }
}

void LineConnection::Flush() {
    while (!finished_ && written_ < pending_.size()) {
        ERR_clear_error();
        errno = 0;
        const int count =
            SSL_write(ssl_, pending_.data() + written_, static_cast<int>(pending_.size() - written_));
        if (count <= 0) {
            Retry(count, &LineConnection::Flush, "write failed");
            return;
        }
        // Written bytes stay in pending_ until all are gone, because a retried SSL_write must be
        // offered the same data again.
        written_ += static_cast<std::size_t>(count);
    }
    if (finished_) {
        return;
    }
    pending_.clear();
    written_ = 0;
    if (pending_.capacity() > ReadChunk) {
        pending_.shrink_to_fit(); // a burst of output leaves no large buffer behind
    }
    // A Close that found output waiting is completed here.
    if (closing_) {
        Linger();
    }
}

void LineConnection::Close() {
    if (closing_ || finished_) {
        return;
    }
    closing_ = true;
    // Without a handshake no line can be delivered, so the queue is dropped. Otherwise lingering
    // starts now if nothing waits, or later from Flush.
    if (!open_) {
        Finish("closed before the handshake");
    } else if (written_ >= pending_.size()) {
        Linger();
    }
}

void LineConnection::Linger() {
    // close_notify and the TCP end go out after the last line; reading goes on until the client's
    // end, so that the kernel never answers unread bytes with a reset that could destroy the last
    // lines before the client has read them.
    if (lingering_) {
        return;
    }
    lingering_ = true;
    ERR_clear_error();
    SSL_shutdown(ssl_);
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    lingerDeadline_ = std::chrono::steady_clock::now() + limits_.lingerTimeout;
    timer_.expires_at(lingerDeadline_);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (!error) {
            self->Finish("closed by the server");
        }
    });
    Drain();
}

void LineConnection::Drain() {
    // The deadline holds whatever the peer sends: a peer that never lets the socket run dry is
    // let go at the same time as a silent one.
    if (!finished_ && std::chrono::steady_clock::now() >= lingerDeadline_) {
        Finish("closed by the server");
        return;
    }
    std::array<char, 16 * 1024> discard{};
    std::size_t taken = 0;
    while (!finished_) {
        if (taken >= ReadPassBytes) {
            ContinueLater(&LineConnection::Drain);
            return;
        }
        boost::system::error_code error;
        taken += socket_.read_some(asio::buffer(discard), error);
        if (error == asio::error::would_block) {
            WaitFor(Wait::Read, &LineConnection::Drain);
            return;
        }
        if (error) {
            Finish("closed by the server");
            return;
        }
    }
}

// The first reason wins; later calls return at once. The posted handler holds a reference, so the
// object lives until Ended has returned.
void LineConnection::Finish(std::string_view why) {
    if (finished_) {
        return;
    }
    finished_ = true;
    timer_.cancel();
    boost::system::error_code ignored;
    socket_.close(ignored);
    pending_.clear();
    pending_.shrink_to_fit();
    // Told from the loop, never from inside a call of the owner's (a Close from the coordinator
    // may end the connection at once).
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), why = std::string(why)] { self->hooks_.Ended(self->id_, why); });
}

} // namespace bfs
