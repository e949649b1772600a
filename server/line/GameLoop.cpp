/*
 * Serves one thread's share of the game: it accepts connections, has them handshaken, and feeds
 * their lines to this loop's coordinator, whose replies go back out through the connection map. A
 * player who must play or sign in on another loop leaves this coordinator, its socket and TLS
 * session are packed into a parcel, and both are posted to the target loop, which rebuilds the
 * connection before its own coordinator takes the player. The maps and flags have no locks because
 * they belong to the loop's thread, while the connection count, the ids and the pairing desk are
 * shared through the server. Once stopped_ is set, handlers still queued find it and take up no
 * new work.
 */
#include "server/line/GameLoop.h"

#include "server/line/GameServer.h"

#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace bfs {

namespace {

// The coordinator's store answers come back to this loop, with the game time when they run there.
GameCoordinator::Options AnsweredOn(GameCoordinator::Options rules, asio::io_context& io,
                                    const GameClock& clock) {
    // A post function already set in the rules is kept. The default one holds references to the
    // io_context and the clock, and reads the clock when the answer runs, not when it was posted.
    if (!rules.post) {
        rules.post = [&io, &clock](std::function<void(GameTime)> answer) {
            asio::post(io, [&clock, answer = std::move(answer)] { answer(clock.Now()); });
        };
    }
    return rules;
}

} // namespace

GameLoop::GameLoop(GameServer& server, int index, asio::io_context& io, PlayerStore& store, bool shared)
    : server_(server), index_(index), io_(io),
      coordinator_(AnsweredOn(server.options_.rules, io, server.clock_), store,
                   static_cast<GameCoordinator::Transport&>(*this), server.log_),
      acceptor_(io), ticker_(io), acceptPause_(io) {
    // An unshared server creates neither desk nor rematch table, so the coordinator gets no
    // neighbours. The Neighbours methods below use desk_ without a null check and rely on this.
    if (shared) {
        coordinator_.SetNeighbours(static_cast<GameCoordinator::Neighbours*>(this));
        coordinator_.SetRematchTable(*server.rematches_);
    }
}

GameLoop::~GameLoop() = default;

void GameLoop::Start(int listeningSocket) {
    boost::system::error_code error;
    // The duplicate descriptor belongs to this loop alone, so closing acceptor_ in Stop leaves the
    // server's listener and the other loops' acceptors open.
    acceptor_.assign(server_.listener_.local_endpoint().protocol(), ::dup(listeningSocket), error);
    if (error) {
        throw std::runtime_error("game server: the listening socket cannot be shared: " + error.message());
    }
    // Posted because Start runs on the thread that builds the server, while the loop's state
    // belongs to the thread that runs io_.
    asio::post(io_, [this] {
        Accept();
        Tick();
    });
}

void GameLoop::Accept() {
    if (stopped_) {
        return;
    }
    // No accept is pending after this return, so HandshakeOver has to start the next one. Clearing
    // the flag below lets just one freed slot do that, which keeps a single accept outstanding.
    if (handshaking_.size() >= server_.options_.handshakesPerLoop) {
        acceptWaiting_ = true;
        return;
    }
    acceptWaiting_ = false;
    acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
        if (stopped_) {
            return;
        }
        if (PauseAccepting(error)) {
            return;
        }
        // Any other failure concerns one connection attempt: nothing is admitted and the next
        // accept is filed at once.
        if (!error) {
            pausedLogged_ = false;
            Admit(std::move(socket));
        }
        Accept();
    });
}

void GameLoop::Admit(tcp::socket socket) {
    // Returning destroys the socket and so closes it, before it has taken an id or a handshake
    // slot.
    if (server_.openConnections_ >= server_.maxConnections_) {
        server_.Log("connection refused: " + std::to_string(server_.openConnections_.load()) +
                    " open already");
        return;
    }
    // The counter is shared by all loops, so an id stays unique when its connection moves into
    // another loop's map.
    const auto id = server_.nextId_++;
    ++server_.openConnections_;
    auto connection = std::make_shared<LineConnection>(
        std::move(socket), server_.TlsContext().get(), id, static_cast<LineConnection::Hooks&>(*this),
        server_.options_.limits,
        server_.options_.trustedProxies.Empty() ? nullptr : &server_.options_.trustedProxies);
    // Both entries must exist before Start, because a handshake that completes inside that call
    // goes straight to Opened, which looks the id up in both.
    handshaking_.insert(id);
    connections_.emplace(id, connection);
    // The handshake's time limit starts here, when this loop takes the connection up.
    connection->Start();
}

bool GameLoop::PauseAccepting(const boost::system::error_code& error) {
    // Read as the system's number: nothing here may need a descriptor (or memory) of its own.
    const int code = error.category() == boost::system::system_category() ? error.value() : 0;
    // These codes mean that descriptors (of the process or the system) or kernel memory have run
    // out, which an immediate retry would only hit again.
    if (code != EMFILE && code != ENFILE && code != ENOBUFS && code != ENOMEM) {
        return false;
    }
    if (!pausedLogged_) {
        pausedLogged_ = true;
        server_.Log(std::string("accepting paused: ") + std::strerror(code) + " (" +
                    std::to_string(server_.openConnections_.load()) + " connections open)");
    }
    acceptPause_.expires_after(server_.options_.acceptPause);
    // This timer is what restarts accepting after a pause. The stopped_ check is needed as well as
    // the error: a wait that had already expired when Stop cancelled it still reports success.
    acceptPause_.async_wait([this](const boost::system::error_code& waited) {
        if (!waited && !stopped_) {
            Accept();
        }
    });
    return true;
}

void GameLoop::HandshakeOver(LineConnection::Id id) {
    // A connection that opens and later ends comes through here twice, and one moved from another
    // loop was never in the set. The erase result makes each handshake count once.
    if (handshaking_.erase(id) == 0) {
        return;
    }
    if (server_.memory_) {
        server_.memory_->Count();
    }
    if (acceptWaiting_) {
        Accept();
    }
}

void GameLoop::Tick() {
    if (stopped_) {
        return;
    }
    coordinator_.Advance(server_.clock_.Now());
    // The interval starts after Advance returns: at 50 ms, a pass that takes 10 ms puts the next
    // one 60 ms after this one began. Limits do not drift, since Advance is given the clock's time
    // and not a tick count.
    ticker_.expires_after(server_.options_.tickInterval);
    ticker_.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            Tick();
        }
    });
}

void GameLoop::Stop() {
    stopped_ = true;
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    ticker_.cancel();
    acceptPause_.cancel();
    // The copy holds its own references, so nothing that closing a connection does to connections_
    // can disturb this iteration.
    auto open = connections_;
    for (auto& [id, connection] : open) {
        connection->Close();
    }
}

std::vector<LineConnection::Id> GameLoop::ConnectionIds() const {
    std::vector<LineConnection::Id> ids;
    ids.reserve(connections_.size());
    for (const auto& [id, connection] : connections_) {
        ids.push_back(id);
    }
    return ids;
}

void GameLoop::MoveAway(Traveller traveller, int to, Arrival then, const std::function<void()>& failed) {
    const auto id = traveller.Connection();
    const auto found = connections_.find(id);
    auto parcel = found == connections_.end() ? std::nullopt : found->second->Handover();
    if (!parcel) {
        // The connection is ending: the player stays here, and the end, when told, cleans up.
        if (traveller.Account() != 0) {
            server_.desk_->MoveKeeper(traveller.Account(), index_);
        }
        coordinator_.Adopt(std::move(traveller), server_.clock_.Now());
        failed();
        return;
    }
    // The connection is still open, only served elsewhere, so openConnections_ is not lowered
    // here.
    connections_.erase(found);
    auto& there = *server_.loops_.at(static_cast<std::size_t>(to));
    asio::post(there.io_, [&there, moving = std::move(*parcel), traveller = std::move(traveller),
                           then = std::move(then)]() mutable {
        there.Arrive(std::move(moving), std::move(traveller), then);
    });
}

void GameLoop::Arrive(LineConnection::Parcel parcel, Traveller traveller, const Arrival& then) {
    if (stopped_) {
        // This connection never enters a map, so no Ended will lower the count for it.
        --server_.openConnections_; // the parcel closes the socket as it goes
        return;
    }
    const auto id = parcel.GetId();
    auto connection =
        std::make_shared<LineConnection>(std::move(parcel), io_, static_cast<LineConnection::Hooks&>(*this));
    connections_.emplace(id, connection);
    // The connection is in the map first, so that replies reach it, and the player is adopted
    // before Resume, which may deliver buffered lines for this id at once.
    then(*this, std::move(traveller));
    connection->Resume();
}

void GameLoop::Opened(LineConnection::Id id) {
    HandshakeOver(id);
    if (const auto found = connections_.find(id); found != connections_.end()) {
        server_.Log("connection " + std::to_string(id) + " from " + found->second->RemoteAddress());
    }
    coordinator_.Opened(id, server_.clock_.Now());
}

void GameLoop::Line(LineConnection::Id id, std::string_view line) {
    coordinator_.Received(id, line, server_.clock_.Now());
}

void GameLoop::Ended(LineConnection::Id id, std::string_view why) {
    HandshakeOver(id);
    // Closed is also called for a connection whose handshake failed, so the coordinator can be
    // told of the end of an id it never saw opened.
    if (connections_.erase(id) != 0) {
        --server_.openConnections_;
        if (server_.memory_) {
            server_.memory_->Count();
        }
        coordinator_.Closed(id, server_.clock_.Now());
        server_.Log("connection " + std::to_string(id) + " ended: " + std::string(why));
    }
}

void GameLoop::Send(GameCoordinator::ConnectionId connection, std::string_view line) {
    // An id that has ended or moved away is no longer in the map, and its line is dropped.
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        found->second->Send(line);
    }
}

void GameLoop::Close(GameCoordinator::ConnectionId connection) {
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        found->second->Close();
    }
}

void GameLoop::Post(std::function<void()> work) {
    // Work is queued even when asked for on this thread, so it runs after the current call; after
    // Stop it is dropped.
    asio::post(io_, [this, work = std::move(work)] {
        if (!stopped_) {
            work();
        }
    });
}

void GameLoop::Queue(GameCoordinator::ConnectionId connection, int points, bool isBot, GameTime since,
                     const MatchQueue::Ties& ties) {
    server_.desk_->Queue(index_, connection, points, isBot, since, ties);
}

bool GameLoop::Unqueue(GameCoordinator::ConnectionId connection) {
    return server_.desk_->Unqueue(connection);
}

std::size_t GameLoop::Queued() {
    return server_.desk_->Queued();
}

std::vector<MatchQueue::Pair> GameLoop::TakePairs(GameTime now) {
    std::vector<MatchQueue::Pair> here;
    for (const auto& pair : server_.desk_->TakePairs(now)) {
        // On loop 0, a pair with homes 0 and 0 is returned to the coordinator, while pairs with
        // homes 0 and 2, or 2 and 2, go to Arrange, which posts them to loop 2.
        if (pair.firstHome == index_ && pair.secondHome == index_) {
            here.push_back({pair.first, pair.second});
        } else {
            server_.Arrange(pair);
        }
    }
    return here;
}

int GameLoop::BotsWanted(GameTime now) {
    return server_.desk_->BotsWanted(now);
}

void GameLoop::BotSummoned(GameTime now) {
    server_.desk_->BotSummoned(now);
}

bool GameLoop::Keep(std::int64_t account) {
    return server_.desk_->Keep(account, index_) == index_;
}

bool GameLoop::KeptElsewhere(std::int64_t account) {
    const auto keeper = server_.desk_->KeeperOf(account);
    // An account without a keeper is not kept elsewhere, so this loop may claim it.
    return keeper && *keeper != index_;
}

void GameLoop::LetGo(std::int64_t account) {
    server_.desk_->LetGo(account, index_);
}

void GameLoop::SendToKeeper(Traveller traveller, std::int64_t account, std::string authLine) {
    // Replays the sign-in at its destination: the player is adopted first, so that the coordinator
    // knows the id when the line reaches it. The id is read before the traveller is moved from.
    const auto signIn = [authLine](GameLoop& there, Traveller arrived) {
        const auto id = arrived.Connection();
        const auto now = there.server_.clock_.Now();
        there.coordinator_.Adopt(std::move(arrived), now);
        there.coordinator_.Received(id, authLine, now);
    };
    // The keeper is looked up again because another loop may have changed it since the coordinator
    // last asked.
    const int keeper = server_.desk_->KeeperOf(account).value_or(index_);
    if (keeper == index_) {
        // The keeper let go meanwhile: the sign-in is handled here after all, from the loop (the
        // coordinator is inside its own call now).
        asio::post(io_, [this, signIn, traveller = std::move(traveller)]() mutable {
            if (!stopped_) {
                signIn(*this, std::move(traveller));
            }
        });
        return;
    }
    if (traveller.Account() != 0) {
        // A signed-in player (a challenger going to its friend's loop) is kept there from now on.
        server_.desk_->MoveKeeper(traveller.Account(), keeper);
    }
    MoveAway(std::move(traveller), keeper, signIn, [] {});
}

} // namespace bfs
