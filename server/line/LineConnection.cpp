#include "server/line/LineConnection.h"

namespace bfs {

namespace {
constexpr std::size_t ReadChunk = 4096;
} // namespace

LineConnection::LineConnection(tcp::socket socket, asio::ssl::context& context, Id id, Hooks& hooks,
                               Limits limits)
    : stream_(std::move(socket), context), timer_(stream_.get_executor()), id_(id), hooks_(hooks),
      limits_(limits), splitter_(limits.maxLineBytes) {}

void LineConnection::Start() {
    boost::system::error_code ignored;
    stream_.lowest_layer().set_option(tcp::no_delay(true), ignored);
    timer_.expires_after(limits_.handshakeTimeout);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (!error && !self->open_) {
            self->Finish("no TLS handshake in time");
        }
    });
    stream_.async_handshake(asio::ssl::stream_base::server,
                            [self = shared_from_this()](const boost::system::error_code& error) {
                                if (self->finished_) {
                                    return;
                                }
                                if (error) {
                                    self->Finish("TLS handshake failed: " + error.message());
                                    return;
                                }
                                self->open_ = true;
                                self->timer_.cancel();
                                self->hooks_.Opened(self->id_);
                                self->Read();
                            });
}

void LineConnection::Read() {
    const auto space = splitter_.Space(ReadChunk);
    stream_.async_read_some(
        asio::buffer(space.data(), space.size()),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t count) {
            if (self->finished_) {
                return;
            }
            if (error) {
                self->Finish(error == asio::error::eof ? "closed by the client" : error.message());
                return;
            }
            self->splitter_.Commit(count);
            // A closing connection only drains what the peer still sends, until its end.
            while (!self->closing_ && !self->finished_) {
                const auto line = self->splitter_.Next();
                if (!line) {
                    break;
                }
                self->hooks_.Line(self->id_, *line);
            }
            if (self->finished_) {
                return;
            }
            if (self->splitter_.Overflowed() && !self->closing_) {
                self->Finish("a line longer than " + std::to_string(self->limits_.maxLineBytes) + " bytes");
                return;
            }
            if (self->closing_) {
                // Drop what was read; keep the buffer from growing while the peer talks on.
                self->splitter_ = bf::LineSplitter(self->limits_.maxLineBytes);
            }
            self->Read();
        });
}

void LineConnection::Send(std::string_view line) {
    if (closing_ || finished_ || !open_) {
        return;
    }
    if (pending_.size() + line.size() + 1 > limits_.maxPendingBytes) {
        Finish("the client does not read what it is sent");
        return;
    }
    pending_.append(line).push_back('\n');
    if (writing_.empty()) {
        Write();
    }
}

void LineConnection::Write() {
    writing_.swap(pending_);
    asio::async_write(stream_, asio::buffer(writing_),
                      [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                          if (self->finished_) {
                              return;
                          }
                          if (error) {
                              self->Finish("write failed: " + error.message());
                              return;
                          }
                          self->writing_.clear();
                          if (!self->pending_.empty()) {
                              self->Write();
                          } else if (self->closing_) {
                              self->Linger();
                          }
                      });
}

void LineConnection::Close() {
    if (closing_ || finished_) {
        return;
    }
    closing_ = true;
    if (!open_) {
        Finish("closed before the handshake");
    } else if (writing_.empty()) {
        Linger();
    }
}

void LineConnection::Linger() {
    // The TCP end goes out after the last line; reading goes on until the client's end, so that
    // the kernel never answers unread bytes with a reset that could destroy the last lines before
    // the client has read them.
    if (lingering_) {
        return;
    }
    lingering_ = true;
    boost::system::error_code ignored;
    stream_.lowest_layer().shutdown(tcp::socket::shutdown_send, ignored);
    timer_.expires_after(limits_.lingerTimeout);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (!error) {
            self->Finish("closed by the server");
        }
    });
}

void LineConnection::Finish(std::string_view why) {
    if (finished_) {
        return;
    }
    finished_ = true;
    timer_.cancel();
    boost::system::error_code ignored;
    stream_.lowest_layer().close(ignored);
    pending_.clear();
    pending_.shrink_to_fit();
    hooks_.Ended(id_, why);
}

} // namespace bfs
