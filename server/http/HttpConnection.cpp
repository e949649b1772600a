/*
 * Carries one HTTPS connection as a state machine on the event loop: a step works until OpenSSL or
 * the socket would block, has WaitFor watch the socket, and is later called again from its top.
 * Start leads through an optional proxy prologue and the handshake to EnterIdle. Receive and Parse
 * then build a request and hand it to the owner, and Reply passes the answer to Respond and Flush,
 * which go back to EnterIdle or on to Linger. phase_ says which steps may still act, and one timer
 * serves the deadlines of the phases in turn.
 */
#include "server/http/HttpConnection.h"

#include "server/transport/ServerTls.h"

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace bfs {

namespace http = boost::beast::http;

namespace {

constexpr std::size_t ReadChunk = 4096;
// How long a closing connection waits for the client's end before it lets go.
constexpr std::chrono::milliseconds LingerTimeout{2000};

// The reply as bytes on the wire, written by Beast's serializer.
std::string Serialize(const HttpReply& reply, bool keepAlive) {
    // Beast writes the version as major * 10 + minor, so 11 is HTTP/1.1.
    http::response<http::string_body> response{static_cast<http::status>(reply.status), 11};
    response.set(http::field::content_type, reply.contentType);
    // set replaces a field of the same name: a Content-Type in headers wins over contentType, and
    // of two entries with one name the last stays.
    for (const auto& [name, value] : reply.headers) {
        response.set(name, value);
    }
    response.body() = reply.body;
    response.keep_alive(keepAlive);
    // Derives Content-Length from the body, so it has to follow the body's assignment.
    response.prepare_payload();
    http::response_serializer<http::string_body> serializer{response};
    std::string bytes;
    boost::system::error_code error;
    while (!error && !serializer.is_done()) {
        serializer.next(error, [&](boost::system::error_code&, const auto& buffers) {
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                bytes.append(static_cast<const char*>(buffer.data()), buffer.size());
            }
            // next only shows the buffers; without consume the loop would be given the same bytes
            // again.
            serializer.consume(boost::beast::buffer_bytes(buffers));
        });
    }
    return bytes;
}

} // namespace

// A parser reads one message, so BeginRequest makes a new one for each request. With eager set,
// one put may run past the head into the body instead of stopping between them.
struct HttpConnection::Request {
    explicit Request(const HttpLimits& limits) {
        parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
        parser.body_limit(limits.maxBodyBytes);
        parser.eager(true);
    }
    http::request_parser<http::string_body> parser;
};

// The timer and the address come from socket_, as the parameter has been moved from by then;
// socket_ must stay declared before them. The owner, limits and proxies are not copied and must
// outlive the connection.
HttpConnection::HttpConnection(tcp::socket socket, ssl_ctx_st* context, Id id, Owner& owner,
                               const HttpLimits& limits, const TrustedProxies* proxies)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), ssl_(SSL_new(context)), id_(id),
      owner_(owner), limits_(limits), remoteAddress_(ServerTls::RemoteAddress(socket_)), proxies_(proxies) {}

HttpConnection::~HttpConnection() {
    SSL_free(ssl_);
}

void HttpConnection::Start() {
    if (!ServerTls::Begin(socket_, ssl_, socketState_)) {
        Finish("could not set up TLS");
        return;
    }
    owner_.Idle(*this, true); // nothing asked yet: the first to go when connections run short
    // This one deadline covers the proxy prologue and the handshake together, since neither sets
    // another.
    ArmDeadline(Clock::now() + limits_.handshakeTimeout, "no TLS handshake in time");
    if (proxies_ != nullptr && proxies_->Contains(remoteAddress_)) {
        prologue_ = std::make_unique<ProxyPrologue>(socketState_.fd, remoteAddress_);
        Prologue();
        return;
    }
    Handshake();
}

void HttpConnection::Prologue() {
    switch (prologue_->Advance()) {
    case ProxyPrologue::Step::Wait:
        WaitFor(Wait::Read, &HttpConnection::Prologue);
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

// There is a single timer, so a new deadline replaces the one before. Cancelling cannot recall a
// handler already queued without an error: if deadline 3 has fired when deadline 4 is set, its
// handler finds 3 != 4 and does nothing.
void HttpConnection::ArmDeadline(Clock::time_point deadline, std::string why) {
    const auto generation = ++deadlineGeneration_;
    timer_.expires_at(deadline);
    timer_.async_wait([self = shared_from_this(), generation,
                       why = std::move(why)](const boost::system::error_code& error) {
        if (!error && generation == self->deadlineGeneration_) {
            self->Finish(why);
        }
    });
}

// At most one wait per direction is pending; a call made meanwhile returns and its step is dropped
// in favour of the first. The flag is cleared before the step runs, so that the step can wait
// again.
void HttpConnection::WaitFor(Wait wait, void (HttpConnection::*step)()) {
    bool& waiting = wait == Wait::Read ? waitingToRead_ : waitingToWrite_;
    if (waiting) {
        return;
    }
    waiting = true;
    socket_.async_wait(wait == Wait::Read ? tcp::socket::wait_read : tcp::socket::wait_write,
                       [self = shared_from_this(), wait, step](const boost::system::error_code& error) {
                           (wait == Wait::Read ? self->waitingToRead_ : self->waitingToWrite_) = false;
                           // Waits that were pending or queued when Finish closed the socket end
                           // here, so no step touches a closed connection.
                           if (self->phase_ == Phase::Finished) {
                               return;
                           }
                           if (error) {
                               self->Finish(error.message());
                               return;
                           }
                           ((*self).*step)();
                       });
}

// Must directly follow the failed call, because SSL_get_error looks at the thread's error queue as
// well as the result. The direction to wait for is OpenSSL's choice, not the step's: a read may
// have to wait until the socket can be written.
bool HttpConnection::Retry(int result, void (HttpConnection::*step)(), std::string_view what) {
    const int error = SSL_get_error(ssl_, result);
    if (error == SSL_ERROR_WANT_READ) {
        WaitFor(Wait::Read, step);
        return true;
    }
    if (error == SSL_ERROR_WANT_WRITE) {
        WaitFor(Wait::Write, step);
        return true;
    }
    // The client's close_notify and a bare TCP end without one both count as an ordinary close.
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && socketState_.endOfStream)) {
        Finish("closed by the client");
        return false;
    }
    Finish(std::string(what) + ": " + ServerTls::FailureText(error));
    return false;
}

void HttpConnection::Handshake() {
    // An entry left in the error queue by an earlier call, perhaps for another connection on this
    // thread, would make SSL_get_error misjudge this one.
    ERR_clear_error();
    errno = 0;
    const int result = SSL_do_handshake(ssl_);
    if (result != 1) {
        Retry(result, &HttpConnection::Handshake, "TLS handshake failed");
        return;
    }
    EnterIdle();
}

void HttpConnection::EnterIdle() {
    phase_ = Phase::Idle;
    request_.reset();
    output_.clear();
    output_.shrink_to_fit();
    written_ = 0;
    // Catches a CloseAfterReply that came while the reply was being written, when Respond had
    // already settled keepAlive_.
    if (closeAfterReply_) {
        Linger();
        return;
    }
    // These bytes have already left the socket, so waiting for it to become readable could miss
    // them; they are parsed before the next read.
    if (!input_.empty()) { // the client sent its next request already
        BeginRequest();
        if (Parse()) {
            Receive();
        }
        return;
    }
    input_.shrink_to_fit();
    // Comes before Receive, which may find a request at once and take the connection off the idle
    // list again.
    owner_.Idle(*this, true);
    ArmDeadline(Clock::now() + limits_.idleTimeout, "idle for too long");
    Receive();
}

void HttpConnection::BeginRequest() {
    owner_.Idle(*this, false);
    phase_ = Phase::Head;
    requestStarted_ = Clock::now();
    request_ = std::make_unique<Request>(limits_);
    ArmDeadline(std::min(requestStarted_ + limits_.headerTimeout, requestStarted_ + limits_.requestTimeout),
                "no request head in time");
}

// Reads until OpenSSL has nothing more before it waits, since decrypted bytes held inside OpenSSL
// do not make the socket readable. A record of 10000 bytes, for instance, takes three reads: 4096,
// 4096 and 1808.
void HttpConnection::Receive() {
    auto self = shared_from_this(); // the owner may drop its reference meanwhile
    while (phase_ == Phase::Idle || phase_ == Phase::Head || phase_ == Phase::Body) {
        std::array<char, ReadChunk> chunk; // NOLINT: filled by SSL_read
        ERR_clear_error();
        errno = 0;
        const int count = SSL_read(ssl_, chunk.data(), static_cast<int>(chunk.size()));
        if (count <= 0) {
            Retry(count, &HttpConnection::Receive, "read failed");
            return;
        }
        input_.append(chunk.data(), static_cast<std::size_t>(count));
        if (phase_ == Phase::Idle) {
            BeginRequest();
        }
        if (!Parse()) {
            return;
        }
    }
}

// Bytes the parser does not take stay in input_ and are offered again once Receive has appended
// more; a put that uses nothing ends the loop. What follows a complete request also stays, for
// EnterIdle to find.
bool HttpConnection::Parse() {
    auto& parser = request_->parser;
    while (!input_.empty()) {
        boost::system::error_code error;
        const std::size_t used = parser.put(asio::buffer(input_), error);
        input_.erase(0, used);
        if (error == http::error::need_more) {
            if (used == 0) {
                break;
            }
            continue;
        }
        if (error) {
            // Other parse errors, a head over its limit among them, give 400. After an error the
            // start of a next request cannot be found, so the rest is dropped and the connection
            // closes after the reply.
            const int status = error == http::error::body_limit ? 413 : 400;
            input_.clear();
            Respond(owner_.Refusal(status), false);
            return false;
        }
        // The phase check lets this run once per request. With the default limits, a head finished
        // 8 s after the first byte gives the body until min(8 + 10, 20) = 18 s. No interim reply
        // is needed when the body is already whole.
        if (phase_ == Phase::Head && parser.is_header_done()) {
            phase_ = Phase::Body;
            const auto now = Clock::now();
            ArmDeadline(std::min(now + limits_.bodyTimeout, requestStarted_ + limits_.requestTimeout),
                        "no request body in time");
            if (!parser.is_done() && !Continue()) {
                return false;
            }
        }
        if (parser.is_done()) {
            auto message = parser.release();
            HttpRequest request;
            request.method = std::string(message.method_string());
            const auto beastTarget = message.target();
            const std::string_view target(beastTarget.data(), beastTarget.size());
            // Splits at the first "?": "/a?x=1?y" gives path "/a" and query "x=1?y". Without one,
            // find returns npos and substr takes the whole target.
            const auto question = target.find('?');
            request.path = std::string(target.substr(0, question));
            if (question != std::string_view::npos) {
                request.query = std::string(target.substr(question + 1));
            }
            request.contentType = std::string(message[http::field::content_type]);
            request.host = std::string(message[http::field::host]);
            request.body = std::move(message.body());
            request.remoteAddress = remoteAddress_;
            keepAlive_ = message.keep_alive();
            request_.reset();
            phase_ = Phase::Handling;
            ++deadlineGeneration_; // the handler's time is the service's, not the client's
            timer_.cancel();
            // phase_ is already Handling, without which Reply would drop the answer.
            owner_.Serve(shared_from_this(), std::move(request));
            return false;
        }
        if (used == 0) {
            break;
        }
    }
    return true;
}

bool HttpConnection::Continue() {
    // A client that asked to be told before it sends the body (curl does above 1 KiB) would
    // otherwise wait a second for an answer that never comes.
    const auto expect = request_->parser.get()[http::field::expect];
    if (!boost::beast::iequals(expect, "100-continue")) {
        return true;
    }
    static constexpr std::string_view Interim = "HTTP/1.1 100 Continue\r\n\r\n";
    ERR_clear_error();
    errno = 0;
    // The interim reply has to go out in one call: it is not kept in output_ and no later step
    // would send the remainder.
    if (SSL_write(ssl_, Interim.data(), static_cast<int>(Interim.size())) !=
        static_cast<int>(Interim.size())) {
        Finish("the interim reply could not be written");
        return false;
    }
    return true;
}

void HttpConnection::Reply(HttpReply reply) {
    if (phase_ != Phase::Handling) {
        return; // closed while the handler ran
    }
    Respond(std::move(reply), keepAlive_ && !closeAfterReply_);
}

// Sends handlers' replies and refusals alike. The same keepAlive value goes into the header and
// into Flush's choice at the end, so the client is told what will happen. The deadline covers the
// whole reply, not each write.
void HttpConnection::Respond(HttpReply reply, bool keepAlive) {
    output_ = Serialize(reply, keepAlive);
    written_ = 0;
    keepAlive_ = keepAlive;
    phase_ = Phase::Writing;
    ArmDeadline(Clock::now() + limits_.writeTimeout, "the reply was not taken in time");
    Flush();
}

void HttpConnection::Flush() {
    while (phase_ == Phase::Writing && written_ < output_.size()) {
        ERR_clear_error();
        errno = 0;
        // OpenSSL expects a write that had to wait to be repeated with the same data and length.
        // That holds because output_ and written_ stay unchanged until a write succeeds.
        const int count =
            SSL_write(ssl_, output_.data() + written_, static_cast<int>(output_.size() - written_));
        if (count <= 0) {
            Retry(count, &HttpConnection::Flush, "write failed");
            return;
        }
        written_ += static_cast<std::size_t>(count);
    }
    if (phase_ != Phase::Writing) {
        return;
    }
    if (keepAlive_) {
        EnterIdle();
    } else {
        Linger();
    }
}

// A request already begun is still read, served and answered; the flag then makes its reply the
// last. Only a connection with no request under way ends here.
void HttpConnection::CloseAfterReply() {
    closeAfterReply_ = true;
    if (phase_ == Phase::Handshake || phase_ == Phase::Idle) {
        Finish("the service stops");
    }
}

void HttpConnection::Close(std::string_view why) {
    Finish(why);
}

void HttpConnection::Linger() {
    // close_notify and the TCP end go out after the reply; reading goes on until the client's end,
    // so that unread bytes (a refused body) never make the kernel reset the connection under the
    // reply before the client has read it.
    phase_ = Phase::Closing;
    ERR_clear_error();
    // Has to come before the sending side is shut, after which close_notify could not be sent. The
    // client's own close_notify is not awaited.
    SSL_shutdown(ssl_);
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    ArmDeadline(Clock::now() + LingerTimeout, "closed by the server");
    Drain();
}

void HttpConnection::Drain() {
    std::array<char, 1024> discard{};
    while (phase_ == Phase::Closing) {
        boost::system::error_code error;
        // Reads the socket directly, past OpenSSL, since the bytes are thrown away and need no
        // decrypting. The client's end arrives as an error and leads to Finish.
        socket_.read_some(asio::buffer(discard), error);
        if (error == asio::error::would_block) {
            WaitFor(Wait::Read, &HttpConnection::Drain);
            return;
        }
        if (error) {
            Finish("closed by the server");
            return;
        }
    }
}

// Only the first call counts, so its reason is the one the owner hears. ssl_ is left to the
// destructor, because a step further up the call stack may still be using the connection.
void HttpConnection::Finish(std::string_view why) {
    if (phase_ == Phase::Finished) {
        return;
    }
    phase_ = Phase::Finished;
    ++deadlineGeneration_;
    timer_.cancel();
    boost::system::error_code ignored;
    socket_.close(ignored);
    request_.reset();
    input_.clear();
    output_.clear();
    // Done at once, unlike Ended, so that the owner's idle list does not offer a finished
    // connection.
    owner_.Idle(*this, false);
    // Told from the loop, never from inside a call of the owner's, which may hold the last reference.
    asio::post(socket_.get_executor(),
               [self = shared_from_this(), why = std::string(why)] { self->owner_.Ended(*self, why); });
}

} // namespace bfs
