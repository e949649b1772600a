/*
 * Builds the loops around one listening socket and coordinates work that crosses them. The first
 * loop uses the caller's io_context, and each further one gets its own context and thread. Since a
 * coordinator may be used only on its loop's thread, totals, placement, moves and cross-loop pairs
 * are all done by posting to the owning loop, in some cases waiting for the answer. Shutdown has
 * an order: Stop asks the loops to close their connections, they need time to run that, and then
 * Finish ends and joins the threads.
 */
#include "server/line/GameServer.h"

#include "server/line/GameLoop.h"
#include "server/transport/Listener.h"
#include "server/transport/ServerTls.h"

#include <openssl/ssl.h>

#include <future>
#include <stdexcept>

namespace bfs {

namespace {

std::shared_ptr<ssl_ctx_st> ContextFrom(const std::string& certificateFile,
                                        const std::string& privateKeyFile) {
    ssl_ctx_st* context = ServerTls::NewContext(certificateFile, privateKeyFile);
    // SSL_CTX_free is the deleter, so the context goes when its last holder lets go; null means
    // that the files gave no context.
    return context == nullptr ? nullptr : std::shared_ptr<ssl_ctx_st>(context, SSL_CTX_free);
}

} // namespace

// The initialisers read options_, since options has been moved from by then; this works because
// options_ is declared before the members built from it.
GameServer::GameServer(asio::io_context& loop, Options options, PlayerStore& store, const GameClock& clock,
                       std::function<void(std::string_view)> log)
    : options_(std::move(options)), clock_(clock), log_(std::move(log)),
      tls_(ContextFrom(options_.certificateFile, options_.privateKeyFile)), listener_(loop),
      maxConnections_(options_.maxConnections), memoryTimer_(loop) {
    if (!tls_) {
        throw std::runtime_error("game server certificate: the certificate or key could not be used");
    }
    if (const auto error = Listen(listener_, options_.bindAddress, options_.port)) {
        throw std::runtime_error("game server port " + std::to_string(options_.port) + ": " +
                                 error.message());
    }
    port_ = listener_.local_endpoint().port();
    // Zero or less counts as one thread. With 4, loop 0 runs on the given io_context and loops 1
    // to 3 on contexts made here.
    const int threads = std::max(1, options_.threads);
    const bool shared = threads > 1;
    // Both must exist before the loops are built, because a shared GameLoop dereferences
    // rematches_ in its constructor.
    if (shared) {
        desk_ = std::make_unique<PairingDesk>(options_.rules.queue, options_.rules.botArrivalLimit);
        rematches_ = std::make_unique<RematchTable>(options_.rules.rematchWindow);
    }
    for (int index = 0; index < threads; ++index) {
        asio::io_context* io = &loop;
        if (index > 0) {
            // The hint of 1 tells Asio that a single thread runs this context.
            io = ownLoops_.emplace_back(std::make_unique<asio::io_context>(1)).get();
        }
        loops_.push_back(std::make_unique<GameLoop>(*this, index, *io, store, shared));
    }
    // Started once all are built, because loops reach each other through loops_ without a lock.
    // What Start posts waits until the loop's thread runs.
    for (auto& each : loops_) {
        each->Start(listener_.native_handle());
    }
    // Set before any thread starts, since the loops read the memory_ pointer without a lock.
    if (options_.giveBackAfter > 0) {
        memory_ = std::make_unique<MemoryGiveBack>(options_.giveBackAfter, log_);
        asio::post(loop, [this] { LookAtMemory(); });
    }
    for (auto& io : ownLoops_) {
        threads_.emplace_back([&io = *io] {
            // The guard keeps run() from returning when the loop has nothing to do; stop() in
            // Finish is what ends it.
            auto work = asio::make_work_guard(io);
            io.run();
        });
    }
}

GameServer::~GameServer() {
    // The threads are joined first, so that none is still inside a GameLoop when the loops are
    // destroyed.
    Finish();
    // The loops' connections and handlers go with their io_contexts; the given loop's with it.
    loops_.clear();
}

void GameServer::LookAtMemory() {
    memory_->Look();
    memoryTimer_.expires_after(std::chrono::seconds(1));
    // Each look files the next one, until cancelling the timer in Stop delivers an error and ends
    // the chain.
    memoryTimer_.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            LookAtMemory();
        }
    });
}

asio::io_context& GameServer::Io(int loop) {
    return loops_.at(static_cast<std::size_t>(loop))->Io();
}

GameCoordinator& GameServer::Coordinator() {
    return loops_.front()->Coordinator();
}

void GameServer::Log(std::string_view line) const {
    if (log_) {
        log_(line);
    }
}

std::shared_ptr<ssl_ctx_st> GameServer::TlsContext() {
    std::lock_guard lock(tlsMutex_);
    // Returns a copy made under the lock, so a reload cannot free the context while a connection
    // is being built from it.
    return tls_;
}

bool GameServer::ReloadCertificate(const std::string& certificateFile, const std::string& privateKeyFile) {
    // The files are read before the lock is taken, so accepting loops do not wait for them, and a
    // failure leaves tls_ untouched.
    auto fresh = ContextFrom(certificateFile, privateKeyFile);
    if (!fresh) {
        return false;
    }
    // Connections already open keep the context they started with (OpenSSL counts its users).
    std::lock_guard lock(tlsMutex_);
    tls_ = std::move(fresh);
    return true;
}

void GameServer::OnEveryLoop(const std::function<void(GameCoordinator&)>& call) {
    for (auto& each : loops_) {
        auto& loop = *each;
        // Called directly here, because posting and then waiting would block the very thread that
        // has to run the handler.
        if (loop.Io().get_executor().running_in_this_thread()) {
            call(loop.Coordinator());
            continue;
        }
        std::promise<void> done;
        // Capturing locals by reference works because the wait below keeps this frame alive until
        // the handler is done. The loop must be running, or the wait does not end.
        asio::post(loop.Io(), [&] {
            call(loop.Coordinator());
            done.set_value();
        });
        done.get_future().wait();
    }
}

std::size_t GameServer::MatchesRunning() {
    std::size_t total = 0;
    // A plain sum is enough, because the loops are visited one after another, each waited for.
    // Loops with 3, 0 and 2 matches give 5, though not all counted at the same instant.
    OnEveryLoop([&](GameCoordinator& coordinator) { total += coordinator.MatchesRunning(); });
    return total;
}

std::size_t GameServer::Connections() {
    std::size_t total = 0;
    OnEveryLoop([&](GameCoordinator& coordinator) { total += coordinator.Connections(); });
    return total;
}

void GameServer::Drain() {
    OnEveryLoop([](GameCoordinator& coordinator) { coordinator.Drain(); });
}

std::vector<std::pair<GameServer::ConnectionId, int>> GameServer::Placement() {
    std::vector<std::pair<ConnectionId, int>> placement;
    for (auto& each : loops_) {
        auto& loop = *each;
        OnEveryLoop([&](GameCoordinator& coordinator) {
            // Each pass visits every coordinator and acts on just the matching one, which puts
            // ConnectionIds on its own loop's thread. Three loops make nine calls, three of which
            // collect ids.
            if (&coordinator == &loop.Coordinator()) {
                for (const auto id : loop.ConnectionIds()) {
                    placement.emplace_back(id, loop.Index());
                }
            }
        });
    }
    return placement;
}

bool GameServer::MoveUnsigned(ConnectionId connection, int to) {
    // The owner is not known, so the loops are asked in turn; one that cannot give up the
    // connection answers false and the next is tried.
    for (auto& each : loops_) {
        auto& loop = *each;
        std::promise<bool> moved;
        auto answer = moved.get_future();
        asio::post(loop.Io(), [&] {
            auto traveller = loop.Coordinator().TakeUnsigned(connection);
            if (!traveller) {
                moved.set_value(false);
                return;
            }
            loop.MoveAway(
                std::move(*traveller), to,
                [&moved, this](GameLoop& there, GameLoop::Traveller arrived) {
                    there.Coordinator().Adopt(std::move(arrived), clock_.Now());
                    moved.set_value(true);
                },
                [&moved] { moved.set_value(false); });
        });
        // This blocks until one of the callbacks has answered, which keeps the promise they refer
        // to alive.
        if (answer.get()) {
            return true;
        }
    }
    return false;
}

void GameServer::Arrange(const PairingDesk::Pair& pair) {
    auto& second = *loops_.at(static_cast<std::size_t>(pair.secondHome));
    // The work starts where the second player is, since it must be taken from that coordinator.
    // For homes 1 and 2 this runs on loop 2 and sends the second player to loop 1.
    asio::post(second.Io(), [this, &second, pair] {
        auto& first = *loops_.at(static_cast<std::size_t>(pair.firstHome));
        // Both players share a loop, just not the one that took the pair, so neither has to move.
        if (&first == &second) {
            second.Coordinator().PairQueued(pair.first, pair.second, clock_.Now());
            return;
        }
        // If the second player cannot come, the first goes back to the queue, by a post because
        // its coordinator belongs to another thread.
        const auto requeueFirst = [this, &first, id = pair.first] {
            asio::post(first.Io(), [&first, id] { first.Coordinator().Requeue(id); });
        };
        auto traveller = second.Coordinator().TakeQueued(pair.second);
        if (!traveller) {
            requeueFirst();
            return;
        }
        // Sign-ins of the account from now on go where it is about to play.
        desk_->MoveKeeper(traveller->Account(), pair.firstHome);
        second.MoveAway(
            std::move(*traveller), pair.firstHome,
            [this, id = pair.first](GameLoop& there, GameLoop::Traveller arrived) {
                there.Coordinator().PairArrived(std::move(arrived), id, clock_.Now());
            },
            requeueFirst);
    });
}

void GameServer::Finish() {
    for (auto& io : ownLoops_) {
        // This makes run() return without running what is still queued, so closings posted by Stop
        // must have been handled before.
        io->stop();
    }
    for (auto& thread : threads_) {
        // Threads joined by an earlier Finish are skipped, so the destructor may call it again.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void GameServer::Stop() {
    boost::system::error_code ignored;
    // The loops accept on duplicates of this descriptor, so the port stops listening once each
    // loop has closed its own too.
    listener_.close(ignored);
    memoryTimer_.cancel();
    for (auto& each : loops_) {
        auto& loop = *each;
        // The calling loop is stopped at once, the others by a post that is not waited for, so
        // they may still be closing when this returns.
        if (loop.Io().get_executor().running_in_this_thread()) {
            loop.Stop();
        } else {
            asio::post(loop.Io(), [&loop] { loop.Stop(); });
        }
    }
}

} // namespace bfs
