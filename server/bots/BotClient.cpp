/*
 * Plays one match as a network client, driven by handlers on the given loop. Start chains connect,
 * handshake and sign-in, then Read feeds each received line to Handle, which updates the turn and
 * the brain and schedules the next move through After. Send and Write put outgoing lines in order,
 * one write at a time. Each way out, a finished match included, goes through Fail, which sets
 * finished_; handlers that run later check it and do nothing. There are no locks, so calls and
 * handlers must not run at the same time.
 */
#include "server/bots/BotClient.h"

#include "common/FormUrlCodec.h"
#include "common/HexDigits.h"
#include "common/ProtocolFields.h"
#include "common/ProtocolWords.h"
#include "common/ShotResultCodec.h"
#include "server/game/Fleet.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <array>

namespace bfs {

namespace {

const char* const Replies[] = {"Good luck!", "Nice shot!", "Hmm...",        "You will not find my carrier.",
                               "Close one!", "gg",         "Ha, missed me!"};

// The certificate check of the handshake: the SHA-1 of the server certificate's DER encoding must
// be the expected thumbprint, as the person's client checks it.
bool Pinned(const std::string& thumbprint, bool, asio::ssl::verify_context& context) {
    // A get0 call lends the pointer, so it is not freed here. The unnamed bool is OpenSSL's own
    // verdict; ignoring it lets a self-signed certificate pass by its thumbprint.
    X509* certificate = X509_STORE_CTX_get0_cert(context.native_handle());
    if (certificate == nullptr) {
        return false;
    }
    // Only the server's own certificate is pinned; the chain above it is not looked at.
    if (X509_STORE_CTX_get_error_depth(context.native_handle()) != 0) {
        return true;
    }
    // The buffer fits the largest digest; SHA-1 fills 20 bytes of it, which become 40 digits
    // below.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha1(), digest.data(), &length) != 1) {
        return false;
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3F gives "3" and then "F".
        hex += bf::HexDigits::Upper[digest[i] >> 4];
        hex += bf::HexDigits::Upper[digest[i] & 0x0F];
    }
    // An exact comparison, so a thumbprint in lowercase or with separators does not match.
    return hex == thumbprint;
}

} // namespace

BotClient::BotClient(asio::io_context& loop, Options options, Account account, std::uint32_t seed, Done done)
    : loop_(loop), options_(std::move(options)), account_(std::move(account)), random_(seed),
      tls_(asio::ssl::context::tls_client), stream_(loop, tls_), timer_(loop), searchTimer_(loop),
      done_(std::move(done)) {
    // Without verify_peer a client handshake would go on even when the callback answers false.
    tls_.set_verify_mode(asio::ssl::verify_peer);
    stream_.set_verify_callback(
        [thumbprint = options_.thumbprint](bool preverified, asio::ssl::verify_context& context) {
            return Pinned(thumbprint, preverified, context);
        });
}

void BotClient::Start() {
    // Needs the bot to be owned by a shared_ptr already. Each handler keeps a copy, so the bot
    // lives while an operation is pending.
    auto self = shared_from_this();
    boost::system::error_code error;
    // make_address takes a numeric address only; a host name such as "localhost" ends the bot
    // here, before Start returns.
    const tcp::endpoint endpoint(asio::ip::make_address(options_.host, error),
                                 static_cast<unsigned short>(options_.port));
    if (error) {
        Fail("bad server address");
        return;
    }
    stream_.lowest_layer().async_connect(endpoint, [self](const boost::system::error_code& error) {
        // Stop may have run after the connect completed but before this handler did, so success
        // alone is not enough to go on.
        if (self->finished_) {
            return;
        }
        if (error) {
            self->Fail("connect: " + error.message());
            return;
        }
        boost::system::error_code ignored;
        // Lines are short, so they should leave at once instead of waiting to be merged. A failure
        // here costs only speed.
        self->stream_.lowest_layer().set_option(tcp::no_delay(true), ignored);
        self->stream_.async_handshake(
            asio::ssl::stream_base::client, [self](const boost::system::error_code& error) {
                if (self->finished_) {
                    return;
                }
                if (error) {
                    self->Fail("handshake: " + error.message());
                    return;
                }
                self->Send(std::string(bf::ProtocolWords::Auth) + " " + self->account_.username + " " +
                           self->account_.session + " " + self->options_.version + " bot");
                self->Send(std::string(bf::ProtocolWords::FindMatch));
                self->searchTimer_.expires_after(self->options_.searchLimit);
                self->searchTimer_.async_wait([self](const boost::system::error_code& error) {
                    // Cancelling the timer cannot recall a handler that is already queued without
                    // an error, so matched_ is tested as well.
                    if (!error && !self->matched_) {
                        self->Send(std::string(bf::ProtocolWords::CancelMatchmaking));
                        self->Fail("nobody to play with");
                    }
                });
                self->Read();
            });
    });
}

void BotClient::Stop() {
    Fail("stopped");
}

void BotClient::Fail(std::string_view why) {
    if (finished_) {
        return;
    }
    // Set before anything else, so that a call back into Stop from done_ returns at once.
    finished_ = true;
    timer_.cancel();
    searchTimer_.cancel();
    boost::system::error_code ignored;
    stream_.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    // Closing aborts the pending reads and writes; their handlers then find finished_ set.
    stream_.lowest_layer().close(ignored);
    if (done_) {
        // Moved out first, so the callback runs once and its captures are released afterwards. The
        // reason is a view that may point to a temporary, so the callback must copy it to keep it.
        auto done = std::move(done_);
        done(why);
    }
}

void BotClient::Read() {
    const auto space = splitter_.Space(4096);
    stream_.async_read_some(
        asio::buffer(space.data(), space.size()),
        [self = shared_from_this()](const boost::system::error_code& error, std::size_t count) {
            if (self->finished_) {
                return;
            }
            if (error) {
                self->Fail(error == asio::error::eof ? "server closed" : error.message());
                return;
            }
            self->splitter_.Commit(count);
            // One read can bring several lines or only part of one; an unfinished line waits in
            // the splitter for the next read. A line that ends the bot also ends the loop.
            while (!self->finished_) {
                const auto line = self->splitter_.Next();
                if (!line) {
                    break;
                }
                self->Handle(std::string(*line));
            }
            if (self->splitter_.Overflowed()) {
                self->Fail("a line too long from the server");
            }
            if (!self->finished_) {
                self->Read();
            }
        });
}

void BotClient::Handle(std::string_view line) {
    const auto [command, afterCommand] = bf::ProtocolFields::Cut(line);
    const auto rest = afterCommand.value_or(std::string_view{});
    const auto fields = afterCommand ? bf::ProtocolFields::Split(rest) : std::vector<std::string_view>{};
    using namespace bf;
    if (command == ProtocolWords::MatchFound) {
        matched_ = true;
        searchTimer_.cancel();
        // A new brain for each match, seeded from the bot's own generator, so one seed determines
        // both.
        brain_.emplace(account_.level, random_());
        // Capturing the bare this is enough, because the handler in After holds a shared pointer
        // to the bot.
        After(options_.placementPause, [this] {
            const auto fleet = Fleet::Random(random_);
            Send(std::string(ProtocolWords::PlaceShips) + " " + fleet.Fields());
        });
    } else if (command == ProtocolWords::ShootingStarts) {
        // Any other word means that the opponent starts, and the first shot then waits for the
        // opponent's result.
        myTurn_ = rest == ProtocolWords::YouFirst;
        if (myTurn_) {
            After(options_.shotPause, [this] { TakeShot(); });
        }
    } else if (command == ProtocolWords::MyShotResult && brain_) {
        // A result that cannot be decoded teaches the brain nothing, but the turn still ends
        // below.
        try {
            const auto shot = ShotResultCodec::Decode(fields);
            brain_->Learn(shot.posX, shot.posY, shot.hitAnything, shot.revealShip, shot.revealShipType,
                          shot.revealShipX, shot.revealShipY, shot.isHorizontal);
        } catch (const std::invalid_argument&) {
        }
        myTurn_ = false;
    } else if (command == ProtocolWords::OpponentShotResult) {
        // The turn comes back after each opponent shot, whether it hit or not.
        myTurn_ = true;
        After(options_.shotPause, [this] { TakeShot(); });
    } else if (command == ProtocolWords::Chat) {
        Answer();
    } else if (command == ProtocolWords::GameResult || command == ProtocolWords::SessionExpired ||
               command == ProtocolWords::UpgradeNeeded) {
        // The command itself becomes the reason given to the callback, so a normal end and an
        // expired session can be told apart.
        Fail(std::string(command));
    }
}

void BotClient::TakeShot() {
    // Checked when the pause is over, since the turn may have changed meanwhile. The brain is
    // missing until a match is found.
    if (!myTurn_ || !brain_) {
        return;
    }
    const auto [x, y] = brain_->NextShot();
    Send(std::string(bf::ProtocolWords::Shoot) + " " + std::to_string(x) + " " + std::to_string(y));
}

void BotClient::Answer() {
    const auto now = std::chrono::steady_clock::now();
    // The gap is tested first, and a lost draw leaves lastAnswer_ alone, so the next chat line
    // gets its own chance.
    if (now - lastAnswer_ < options_.chatAnswerGap ||
        !std::bernoulli_distribution(options_.chatAnswerChance)(random_)) {
        return;
    }
    lastAnswer_ = now;
    // Both bounds are included, hence the minus one: seven replies give the indexes 0 to 6.
    const auto* reply =
        Replies[std::uniform_int_distribution<std::size_t>(0, std::size(Replies) - 1)(random_)];
    // The answer has a timer of its own, so that it does not hold up a shot.
    auto timer = std::make_shared<asio::steady_timer>(loop_);
    const int pause =
        std::uniform_int_distribution<int>(options_.chatPause.first, options_.chatPause.second)(random_);
    timer->expires_after(std::chrono::milliseconds(static_cast<long long>(pause * options_.delayScale)));
    // The handler holds the timer too; otherwise it would be destroyed on return and its wait
    // cancelled. Fail does not cancel this timer, so the test of finished_ drops a late answer.
    timer->async_wait([self = shared_from_this(), timer, reply](const boost::system::error_code& error) {
        if (!error && !self->finished_) {
            // Encoded because a space, as in "Good luck!", would split the text into two fields.
            self->Send(std::string(bf::ProtocolWords::Chat) + " " + bf::FormUrlCodec::Encode(reply));
        }
    });
}

void BotClient::After(std::pair<int, int> pause, std::function<void()> step) {
    const int chosen = std::uniform_int_distribution<int>(pause.first, pause.second)(random_);
    // There is one timer for all steps, so a new step replaces one still waiting. The fraction is
    // cut off: 701 at a scale of 0.5 waits 350 ms. At a scale of 0 the step still runs from the
    // loop, not inside this call.
    timer_.expires_after(std::chrono::milliseconds(static_cast<long long>(chosen * options_.delayScale)));
    timer_.async_wait(
        [self = shared_from_this(), step = std::move(step)](const boost::system::error_code& error) {
            if (!error && !self->finished_) {
                step();
            }
        });
}

void BotClient::Send(std::string line) {
    if (finished_) {
        return;
    }
    pending_.append(line).push_back('\n');
    // An empty writing_ means that no write is under way. After the handshake the sign-in line
    // starts a write, and the match request waits in pending_ until it is done.
    if (writing_.empty()) {
        Write();
    }
}

void BotClient::Write() {
    // The write refers to the memory of writing_, which must stay unchanged until the handler
    // runs; new lines therefore gather in pending_.
    writing_.swap(pending_);
    asio::async_write(stream_, asio::buffer(writing_),
                      [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                          if (self->finished_) {
                              return;
                          }
                          if (error) {
                              self->Fail("write: " + error.message());
                              return;
                          }
                          // Cleared before the next swap, so that pending_ receives an empty
                          // buffer and sent lines are not sent again.
                          self->writing_.clear();
                          if (!self->pending_.empty()) {
                              self->Write();
                          }
                      });
}

} // namespace bfs
