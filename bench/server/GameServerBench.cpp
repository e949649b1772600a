// The game server under load, on loopback: the benchmark runs the server in this process, on one
// loop thread per core, and starts load generators (this same program with --load) as child
// processes, which open every connection at once (two per match), sign in, search, place and play
// the matches. It prints the SHOOT -> "MY_SHOT_RESULT" latency over every shot, first shots
// included, beside that of one match played alone first and a bare TLS echo's on the same
// connections and loop threads; the server's CPU time per match; its memory per idle connection
// beside the process's memory before the connections; and its resident size before, at the peak
// and 30 s after the load. Each size runs in a process of its own: 1,000 matches, then 10,000 (or
// as many as the open-file limit allows). Then the bots' average shots to sink a fleet over 1,000
// simulated boards, beside a random shooter's. At 1,000 matches the loaded run is made again in
// three rounds of in memory, over a SQLite store in a data folder and over a PostgreSQL node
// (sessions looked up and match results written for real, off the loops), each store's shot p99
// beside the in-memory rounds'.
//
// Beside the shot latency it prints the latencies of the shots after each player's first apart
// from the first shots' (which all come in one burst when the matches are let go), and the lag of
// a 1 ms timer on every loop, with the share of it spent on a CPU, and on the generators' loops:
// together they tell the server's stalls from the machine's and the generator's. The generators
// take their time stamp when a reply is read, before the other lines of the same read are handled.
//
//   build/release/server/GameServerBench [matches [load processes [loop threads]]]
//   (without arguments: 1,000 matches, then 10,000 or as many as the open-file limit allows)
#include "common/LineSplitter.h"
#include "server/LoopLag.h"
#include "server/bots/BotSimulation.h"
#include "server/crypto/Tokens.h"
#include "server/gameservice/StorePlayers.h"
#include "server/line/GameServer.h"
#include "server/line/LineConnection.h"
#include "server/line/OpenFileLimit.h"
#include "server/matchsupport/MemoryPlayerStore.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "server/support/PostgresCluster.h"
#include "server/support/TempFolder.h"
#include "support/TlsTestServer.h"

#include <malloc.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace bfs {
namespace {

using bench::Clock;
using bench::Latencies;
using bench::LoopLag;

// Every player lays this fleet along the top rows and shoots the cells in order, so each match
// ends after the first shooter's 35th shot.
constexpr const char* Fleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";
// Shots of each player against the echo server: about as many as a game player takes.
constexpr int EchoShots = 35;

// One scripted player of the load generator.
class LoadPlayer : public std::enable_shared_from_this<LoadPlayer> {
public:
    // What all players of the generator share.
    struct Shared {
        std::vector<double> latencies;
        // Of each player's first shot only: it comes in the burst that "go" starts, after every
        // connection and process was idle since placement.
        std::vector<double> firstShots;
        int started = 0;  // players whose shooting phase has begun
        int finished = 0; // players who got their result
        bool go = false;  // shooting may begin
        std::function<void()> onAllStarted;
        std::function<void()> onAllFinished;
        int count = 0;
        std::vector<std::shared_ptr<LoadPlayer>> waiting; // on turn before "go"
        // Against the echo server: no sign-in or match, every player shoots EchoShots times on its
        // own, each reply starting its next think.
        bool echo = false;
    };

    LoadPlayer(asio::io_context& loop, asio::ssl::context& tls, int port, int index,
               std::chrono::milliseconds pause, Shared& shared)
        : stream_(loop, tls), timer_(loop), port_(port), index_(index), pause_(pause), shared_(shared) {}

    // Takes the first shot of a player that was on turn before "go".
    void Go() { ShootSoon(); }

    void Start() {
        auto self = shared_from_this();
        stream_.lowest_layer().async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
            [self](const boost::system::error_code& error) {
                if (error) {
                    std::cerr << "connect: " << error.message() << "\n";
                    return;
                }
                boost::system::error_code ignored; // a connection already reset fails at its handshake
                self->stream_.lowest_layer().set_option(tcp::no_delay(true), ignored);
                self->stream_.async_handshake(
                    asio::ssl::stream_base::client, [self](const boost::system::error_code& e) {
                        if (e) {
                            std::cerr << "handshake: " << e.message() << "\n";
                            return;
                        }
                        if (self->shared_.echo) {
                            self->shared_.waiting.push_back(self);
                            self->Read();
                            if (++self->shared_.started == self->shared_.count &&
                                self->shared_.onAllStarted) {
                                self->shared_.onAllStarted();
                            }
                            return;
                        }
                        self->Send("AUTH player" + std::to_string(self->index_) + "@load.test S" +
                                   std::to_string(self->index_) + " 9.0 ios");
                        self->Send("FIND_MATCH");
                        self->Read();
                    });
            });
    }

private:
    void Read() {
        stream_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t count) {
                if (error) {
                    return;
                }
                // A reply counts as arrived when its bytes are read, before the other lines of the
                // same read are handled.
                const auto arrived = Clock::now();
                self->lines_.Append(std::string_view(self->buffer_.data(), count));
                while (const auto line = self->lines_.Next()) {
                    self->Handle(*line, arrived);
                }
                self->Read();
            });
    }

    void Handle(std::string_view line, Clock::time_point arrived) {
        if (shared_.echo) {
            HandleEcho(line, arrived);
            return;
        }
        if (line.starts_with("MATCH_FOUND")) {
            Send(Fleet);
        } else if (line.starts_with("SHOOTING_STARTS")) {
            if (line == "SHOOTING_STARTS YOU_FIRST") {
                shared_.waiting.push_back(shared_from_this());
            }
            if (++shared_.started == shared_.count && shared_.onAllStarted) {
                shared_.onAllStarted();
            }
        } else if (line.starts_with("OPPONENT_SHOT_RESULT")) {
            ShootSoon();
        } else if (line.starts_with("MY_SHOT_RESULT")) {
            Record(arrived);
        } else if (line.starts_with("GAME_RESULT")) {
            End();
        }
    }

    void HandleEcho(std::string_view line, Clock::time_point arrived) {
        if (!line.starts_with("MY_SHOT_RESULT")) {
            return; // the partner's notice
        }
        Record(arrived);
        if (nextCell_ < EchoShots) {
            ShootSoon();
        } else {
            End();
        }
    }

    void Record(Clock::time_point arrived) {
        const double latency = std::chrono::duration<double, std::milli>(arrived - sentAt_).count();
        shared_.latencies.push_back(latency);
        if (nextCell_ == 1) {
            shared_.firstShots.push_back(latency);
        }
    }

    void End() {
        boost::system::error_code ignored;
        stream_.lowest_layer().close(ignored);
        if (++shared_.finished == shared_.count && shared_.onAllFinished) {
            shared_.onAllFinished();
        }
    }

    // Players think for a while before each shot, each for a time of its own (half to one and a
    // half times the pause), so that a thousand matches do not shoot in step.
    void ShootSoon() {
        const auto think =
            std::uniform_int_distribution<long long>(pause_.count() / 2, pause_.count() * 3 / 2)(random_);
        timer_.expires_after(std::chrono::milliseconds(think));
        timer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error) {
                const int cell = self->nextCell_++;
                self->sentAt_ = Clock::now();
                self->Send("SHOOT " + std::to_string(cell % 10) + " " + std::to_string(cell / 10));
            }
        });
    }

    void Send(const std::string& line) {
        pending_ += line + "\n";
        if (writing_.empty()) {
            Write();
        }
    }

    void Write() {
        writing_.swap(pending_);
        asio::async_write(stream_, asio::buffer(writing_),
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              if (error) {
                                  return;
                              }
                              self->writing_.clear();
                              if (!self->pending_.empty()) {
                                  self->Write();
                              }
                          });
    }

    asio::ssl::stream<tcp::socket> stream_;
    asio::steady_timer timer_;
    int port_;
    int index_;
    std::chrono::milliseconds pause_;
    std::minstd_rand random_{static_cast<unsigned>(index_) + 1};
    Shared& shared_;
    std::array<char, 4096> buffer_{};
    bf::LineSplitter lines_;
    std::string pending_;
    std::string writing_;
    int nextCell_ = 0;
    Clock::time_point sentAt_;
};

// The load generator: players [first, first + count), two per match. Once every match has
// reached its shooting phase it writes "ready" and waits for a line on its standard input before
// the first shots; at the end it writes the sorted latencies, those of the players' first shots
// and its own loop's lag (p99, max).
int RunLoad(int port, int first, int count, int pauseMs, bool echo) {
    asio::io_context loop;
    LoopLag lag(loop);
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_verify_mode(asio::ssl::verify_none); // the benchmark's own server on loopback
    LoadPlayer::Shared shared;
    shared.count = count;
    shared.echo = echo;
    asio::posix::stream_descriptor input(loop, ::dup(0));
    asio::streambuf goLine;
    shared.onAllStarted = [&] {
        std::cout << "ready" << std::endl;
        asio::async_read_until(input, goLine, '\n', [&](const boost::system::error_code&, std::size_t) {
            lag.Start();
            for (auto& player : shared.waiting) {
                player->Go();
            }
            shared.waiting.clear();
        });
    };
    shared.onAllFinished = [&] {
        lag.Stop();
        loop.stop();
    };
    std::vector<std::shared_ptr<LoadPlayer>> players;
    for (int i = first; i < first + count; ++i) {
        players.push_back(
            std::make_shared<LoadPlayer>(loop, tls, port, i, std::chrono::milliseconds(pauseMs), shared));
        players.back()->Start();
    }
    asio::steady_timer guard(loop, std::chrono::seconds(180));
    guard.async_wait([&](const boost::system::error_code& error) {
        if (!error) {
            std::cerr << "load generator: time is up with " << shared.finished << " of " << count
                      << " done\n";
            loop.stop();
        }
    });
    loop.run();
    std::sort(shared.latencies.begin(), shared.latencies.end());
    std::cout << "latencies " << shared.latencies.size() << "\n";
    for (const double value : shared.latencies) {
        std::cout << value << "\n";
    }
    std::cout << "first " << shared.firstShots.size() << "\n";
    for (const double value : shared.firstShots) {
        std::cout << value << "\n";
    }
    std::cout << "lag " << lag.lags.Percentile(0.99) << " " << lag.lags.Max() << "\n";
    std::cout.flush();
    return shared.finished == count ? 0 : 1;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One run of the load generator as child processes, each with its share of the players (so that
// the generator's own work does not become the latency it measures): `whenReady` runs once all
// matches are in their shooting phase, before they shoot; answers the latencies and the worst of
// the generators' loop lags.
struct LoadRun {
    Latencies shots;
    Latencies firstShots;
    // The shots after each player's first.
    Latencies Later() const {
        Latencies later;
        auto all = shots.values;
        auto first = firstShots.values;
        std::sort(all.begin(), all.end());
        std::sort(first.begin(), first.end());
        std::set_difference(all.begin(), all.end(), first.begin(), first.end(),
                            std::back_inserter(later.values));
        return later;
    }
    double generatorLagP99 = 0;
    double generatorLagMax = 0;
};

LoadRun Drive(const char* self, int port, int first, int count, int pauseMs, int processes, bool echo,
              const std::function<void()>& whenReady) {
    struct Child {
        pid_t pid = 0;
        FILE* from = nullptr;
        int to = -1;
    };
    std::vector<Child> children;
    for (int p = 0; p < processes; ++p) {
        const int share = count / processes + (p < count % processes ? 1 : 0);
        const int start = first + p * (count / processes) + std::min(p, count % processes);
        int out[2];
        int in[2];
        if (pipe(out) != 0 || pipe(in) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        std::vector<std::string> words{self,
                                       "--load",
                                       std::to_string(port),
                                       std::to_string(start),
                                       std::to_string(share),
                                       std::to_string(pauseMs),
                                       echo ? "echo" : "game"};
        std::vector<char*> arguments;
        for (auto& word : words) {
            arguments.push_back(word.data());
        }
        arguments.push_back(nullptr);
        Child child;
        if (posix_spawn(&child.pid, self, &actions, nullptr, arguments.data(), environ) != 0) {
            throw std::runtime_error("spawn");
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(in[0]);
        child.from = fdopen(out[0], "r");
        child.to = in[1];
        children.push_back(child);
    }
    for (auto& child : children) {
        char line[256];
        if (std::fgets(line, sizeof line, child.from) == nullptr || std::string(line) != "ready\n") {
            // Some of its players never got into a match (their connections were closed): the
            // run is over without figures.
            std::printf("  a load generator's players did not all get into their matches (connections "
                        "closed, see its errors): no figures for this run\n");
            std::fflush(stdout);
            std::_Exit(1);
        }
    }
    whenReady();
    for (auto& child : children) {
        if (write(child.to, "go\n", 3) != 3) {
            throw std::runtime_error("go");
        }
    }
    LoadRun result;
    for (auto& child : children) {
        std::size_t n = 0;
        if (std::fscanf(child.from, "latencies %zu", &n) == 1) {
            for (std::size_t i = 0; i < n; ++i) {
                double value = 0;
                if (std::fscanf(child.from, "%lf", &value) != 1) {
                    break;
                }
                result.shots.values.push_back(value);
            }
        }
        if (std::fscanf(child.from, " first %zu", &n) == 1) {
            for (std::size_t i = 0; i < n; ++i) {
                double value = 0;
                if (std::fscanf(child.from, "%lf", &value) != 1) {
                    break;
                }
                result.firstShots.values.push_back(value);
            }
        }
        double lagP99 = 0;
        double lagMax = 0;
        if (std::fscanf(child.from, " lag %lf %lf", &lagP99, &lagMax) == 2) {
            result.generatorLagP99 = std::max(result.generatorLagP99, lagP99);
            result.generatorLagMax = std::max(result.generatorLagMax, lagMax);
        }
        std::fclose(child.from);
        close(child.to);
        int status = 0;
        waitpid(child.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "a load generator did not finish every match\n";
        }
    }
    return result;
}

// A bare TLS line echo on the game server's own connection class, TLS settings and number of loop
// threads (each accepting from one listening socket, as the game server's loops do), with no game
// behind it: each "SHOOT x y" is answered at once with a MY_SHOT_RESULT to the shooter and a notice
// to its partner (the connection accepted next to it, on whichever loop it is), the two writes a
// shot costs the game server. Its latency is the floor that loopback, TLS, this machine and the
// load generator set.
class EchoServer {
public:
    EchoServer(std::vector<asio::io_context*> loops, const std::string& certificateFile,
               const std::string& keyFile, std::size_t connections)
        : tls_(asio::ssl::context::tls_server),
          listener_(*loops.front(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
          where_(connections + 2) {
        SSL_CTX_set_mode(tls_.native_handle(), SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE |
                                                   SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_num_tickets(tls_.native_handle(), 0);
        tls_.use_certificate_chain_file(certificateFile);
        tls_.use_private_key_file(keyFile, asio::ssl::context::pem);
        listener_.listen(asio::socket_base::max_listen_connections);
        for (auto& each : where_) {
            each = -1;
        }
        for (std::size_t i = 0; i < loops.size(); ++i) {
            loops_.push_back(std::make_unique<Loop>(*this, static_cast<int>(i), *loops[i]));
        }
    }

    int Port() const { return listener_.local_endpoint().port(); }

    // On the first loop's thread; the others are told by posting.
    void Stop() {
        boost::system::error_code ignored;
        listener_.close(ignored);
        for (auto& loop : loops_) {
            asio::post(loop->io, [loop = loop.get()] { loop->Stop(); });
        }
    }

private:
    struct Loop : LineConnection::Hooks {
        Loop(EchoServer& server, int index, asio::io_context& io)
            : server(server), index(index), io(io), acceptor(io, server.listener_.local_endpoint().protocol(),
                                                             ::dup(server.listener_.native_handle())) {
            asio::post(io, [this] { Accept(); });
        }
        void Accept() {
            acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
                if (error) {
                    return;
                }
                const auto id = server.nextId_++;
                if (id < server.where_.size()) {
                    server.where_[id] = index;
                }
                // The echo takes every connection at once (no handshake slots), so a burst's
                // handshakes get all the time they need: it measures lines, not accepting.
                LineConnection::Limits limits;
                limits.handshakeTimeout = std::chrono::seconds(60);
                auto connection =
                    std::make_shared<LineConnection>(std::move(socket), server.tls_.native_handle(), id,
                                                     static_cast<LineConnection::Hooks&>(*this), limits);
                connections.emplace(id, connection);
                connection->Start();
                Accept();
            });
        }
        void Stop() {
            boost::system::error_code ignored;
            acceptor.close(ignored);
            auto open = connections;
            for (auto& [id, connection] : open) {
                connection->Close();
            }
        }
        void Opened(LineConnection::Id) override {}
        void Line(LineConnection::Id id, std::string_view line) override {
            if (!line.starts_with("SHOOT ")) {
                return;
            }
            const std::string cell(line.substr(6));
            Send(id, "MY_SHOT_RESULT False " + cell + " False 0 0 0 False");
            const auto partner = id ^ 1;
            const int there = partner < server.where_.size() ? server.where_[partner].load() : -1;
            if (there == index || there < 0) {
                Send(partner, "OPPONENT_SHOT_RESULT False " + cell + " False 0 0 0 False");
            } else {
                auto& other = *server.loops_[static_cast<std::size_t>(there)];
                asio::post(other.io, [&other, partner, cell] {
                    other.Send(partner, "OPPONENT_SHOT_RESULT False " + cell + " False 0 0 0 False");
                });
            }
        }
        void Ended(LineConnection::Id id, std::string_view) override { connections.erase(id); }
        void Send(LineConnection::Id id, const std::string& line) {
            if (const auto found = connections.find(id); found != connections.end()) {
                found->second->Send(line);
            }
        }

        EchoServer& server;
        int index;
        asio::io_context& io;
        tcp::acceptor acceptor;
        std::unordered_map<LineConnection::Id, std::shared_ptr<LineConnection>> connections;
    };

    asio::ssl::context tls_;
    tcp::acceptor listener_;
    std::vector<std::atomic<int>> where_; // the loop of each connection
    std::atomic<LineConnection::Id> nextId_{0};
    std::vector<std::unique_ptr<Loop>> loops_;
};

// Runs a loop on a thread of its own until Finish; calls on it wait for their answer.
class LoopThread {
public:
    explicit LoopThread(asio::io_context& loop)
        : loop_(loop), work_(asio::make_work_guard(loop)), thread_([this] { loop_.run(); }) {}
    ~LoopThread() { Finish(); }

    template <typename Call> auto Run(Call call) {
        std::promise<decltype(call())> answer;
        asio::post(loop_, [&] {
            if constexpr (std::is_void_v<decltype(call())>) {
                call();
                answer.set_value();
            } else {
                answer.set_value(call());
            }
        });
        return answer.get_future().get();
    }

    void Finish() {
        if (thread_.joinable()) {
            work_.reset();
            loop_.stop();
            thread_.join();
        }
    }

private:
    asio::io_context& loop_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
};

// What the allocator has handed out and not been given back, over every arena.
double HeapKiB() {
    return static_cast<double>(::mallinfo2().uordblks) / 1024.0;
}

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// One size of the benchmark, in a process of its own (so that its memory figures are its own):
// The loaded run again over each store in turn, in rounds (in memory, SQLite, PostgreSQL, then
// again), so that the machine's changing load falls on all three alike: sessions are looked up and
// results written for real, off the loop.
struct StoreRounds {
    static constexpr int Rounds = 3;
    std::array<std::vector<double>, 3> p99; // in memory, SQLite, PostgreSQL: one per round
    std::array<std::vector<double>, 3> median;
    std::array<std::size_t, 3> written{};
    std::array<std::size_t, 3> batches{};
    std::array<std::string, 3> failure;
    std::array<std::vector<int>, 3> failed; // rounds whose load could not be played
};

// Makes the load players' accounts and sessions, on a few threads (a durable store commits each).
std::string AddLoadPlayers(Store& store, int players) {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::atomic<int> next{0};
    std::mutex failureMutex;
    std::string failure;
    std::vector<std::thread> makers;
    for (int t = 0; t < 4; ++t) {
        makers.emplace_back([&] {
            for (int i = next++; i < players; i = next++) {
                const auto account = store.CreateAccount({"player" + std::to_string(i) + "@load.test",
                                                          "Player " + std::to_string(i),
                                                          "",
                                                          0,
                                                          true,
                                                          {}},
                                                         now);
                if (!account || !store.CreateSession({TokenDigest("S" + std::to_string(i)), account->id, now,
                                                      now + std::chrono::hours(24)})) {
                    std::lock_guard lock(failureMutex);
                    failure = "accounts: " + account.Detail();
                }
            }
        });
    }
    for (auto& maker : makers) {
        maker.join();
    }
    return failure;
}

// One loaded run; throws std::runtime_error (with the first connection the server closed, if any)
// when the load generators could not play it.
LoadRun RunLoaded(const char* self, int matches, int processes, const GameServer::Options& options,
                  PlayerStore& players) {
    asio::io_context loop;
    SteadyGameClock clock;
    std::mutex logMutex;
    std::string firstClose;
    int closes = 0;
    GameServer server(loop, options, players, clock, [&](std::string_view line) {
        if (line.find(" closed: ") != std::string_view::npos) {
            std::lock_guard lock(logMutex);
            if (closes++ == 0) {
                firstClose = std::string(line);
            }
        }
    });
    LoopThread serverThread(loop);
    const auto stop = [&] {
        serverThread.Run([&] { server.Stop(); });
        serverThread.Finish();
    };
    try {
        auto loaded = Drive(self, server.Port(), 0, 2 * matches, 50, processes, false, [] {});
        stop();
        return loaded;
    } catch (const std::runtime_error& error) {
        stop();
        std::lock_guard lock(logMutex);
        throw std::runtime_error(std::string(error.what()) + "; the server closed " + std::to_string(closes) +
                                 " connections before the end" + (closes ? ", first: " + firstClose : ""));
    }
}

StoreRounds RunStoreRounds(const char* self, int matches, int processes, const GameServer::Options& options) {
    StoreRounds rounds;
    test::MemoryPlayerStore memory;
    for (int i = 0; i < 2 * matches; ++i) {
        memory.Add({i + 1, "player" + std::to_string(i) + "@load.test", "Player " + std::to_string(i), 0,
                    1000, false},
                   "S" + std::to_string(i));
    }
    TempFolder data("bf-bench-sqlite");
    SqliteStore::Options sqliteOptions;
    sqliteOptions.path = (data.Path() / "brinefleet.sqlite3").string();
    std::unique_ptr<Store> sqlite;
    if (auto opened = SqliteStore::Open(sqliteOptions)) {
        sqlite = std::move(*opened);
        rounds.failure[1] = AddLoadPlayers(*sqlite, 2 * matches);
    } else {
        rounds.failure[1] = opened.Detail();
    }
    std::unique_ptr<PostgresCluster> cluster;
    std::unique_ptr<Store> postgres;
    if (const auto binaries = PostgresCluster::FindBinaries()) {
        cluster = std::make_unique<PostgresCluster>(*binaries, PostgresCluster::Durability::AsProduction);
        if (auto opened = PostgresStore::Open({cluster->ConnectionString(cluster->CreateDatabase()), 4})) {
            postgres = std::move(*opened);
            rounds.failure[2] = AddLoadPlayers(*postgres, 2 * matches);
        } else {
            rounds.failure[2] = opened.Detail();
        }
    } else {
        rounds.failure[2] = "the PostgreSQL server binaries are not installed";
    }
    for (int round = 0; round < StoreRounds::Rounds; ++round) {
        for (int kind = 0; kind < 3; ++kind) {
            Store* store = kind == 1 ? sqlite.get() : postgres.get();
            if (kind > 0 && (!store || !rounds.failure[static_cast<std::size_t>(kind)].empty())) {
                continue;
            }
            const auto k = static_cast<std::size_t>(kind);
            LoadRun run;
            try {
                if (kind == 0) {
                    run = RunLoaded(self, matches, processes, options, memory);
                } else {
                    StorePlayers players(*store, [](std::string_view) {});
                    run = RunLoaded(self, matches, processes, options, players);
                    players.Stop();
                    rounds.written[k] += players.Writer().MatchesWritten();
                    rounds.batches[k] += players.Writer().BatchesWritten();
                }
            } catch (const std::runtime_error& error) {
                std::fprintf(stderr, "round %d, store %zu: %s\n", round + 1, k, error.what());
                rounds.failed[k].push_back(round + 1);
                continue;
            }
            rounds.p99[k].push_back(run.shots.Percentile(0.99));
            rounds.median[k].push_back(run.shots.Percentile(0.5));
        }
    }
    return rounds;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string Listed(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%s%.2f", text.empty() ? "" : ", ", value);
        text += figure;
    }
    return text;
}

void PrintStoreRounds(const StoreRounds& rounds, int matches) {
    std::printf(
        "  the same load over real stores, in %d rounds of in memory, SQLite, PostgreSQL (sessions looked "
        "up and results written off the loop):\n",
        StoreRounds::Rounds);
    const char* names[] = {"in-memory store", "SQLite, data folder", "PostgreSQL (durable)"};
    const double memory = MedianOf(rounds.p99[0]);
    for (std::size_t k = 0; k < 3; ++k) {
        if (!rounds.failure[k].empty()) {
            std::printf("    %-22s not run (%s)\n", names[k], rounds.failure[k].c_str());
            continue;
        }
        for (const int round : rounds.failed[k]) {
            std::printf("    %-22s round %d not played to the end (see the error output)\n", names[k], round);
        }
        const double p99 = MedianOf(rounds.p99[k]);
        std::printf("    %-22s shot p99 %7.3f ms, the median of the rounds' (p99 by round %s ms; median shot "
                    "by round %s ms)",
                    names[k], p99, Listed(rounds.p99[k]).c_str(), Listed(rounds.median[k]).c_str());
        if (k == 0) {
            std::printf("   (the baseline)\n");
            continue;
        }
        std::printf(
            "   %+.1f%% beside in memory, target within 10%%: %s; %zu of %d records in %zu transactions\n",
            memory > 0 ? 100 * (p99 - memory) / memory : 0.0, p99 <= memory * 1.1 ? "met" : "missed",
            rounds.written[k], matches * static_cast<int>(rounds.p99[k].size()), rounds.batches[k]);
    }
}

// `matches` concurrent matches on a server of `threads` loops, then the echo on as many loops.
int RunBenchmark(const char* self, int matches, int processes, int threads) {
    // As in the server program: a write to a connection its peer has closed fails, it does not end
    // the process (the echo writes to partners that may have gone).
    std::signal(SIGPIPE, SIG_IGN);
    const auto& certificate = bf::TlsTestServer::TestCertificate();
    const auto folder = std::filesystem::temp_directory_path() / ("bf-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "cert.pem") << certificate.certificatePem;
    std::ofstream(folder / "key.pem") << certificate.privateKeyPem;

    test::MemoryPlayerStore store;
    const int players = 2 * matches + 2;
    for (int i = 0; i < players; ++i) {
        store.Add({i + 1, "player" + std::to_string(i) + "@load.test", "Player " + std::to_string(i), 0, 1000,
                   false},
                  "S" + std::to_string(i));
    }
    asio::io_context loop;
    SteadyGameClock clock;
    GameServer::Options options;
    options.bindAddress = "127.0.0.1";
    options.port = 0;
    options.certificateFile = (folder / "cert.pem").string();
    options.privateKeyFile = (folder / "key.pem").string();
    options.threads = threads;
    options.maxConnections = static_cast<std::size_t>(players) + 16;
    // BENCH_SERVER_LOG=FILE keeps the server's log, to read what happened to a match.
    std::mutex logMutex;
    std::ofstream serverLog;
    if (const char* path = std::getenv("BENCH_SERVER_LOG")) {
        serverLog.open(path);
    }
    GameServer server(loop, options, store, clock, [&](std::string_view line) {
        if (serverLog.is_open()) {
            std::lock_guard lock(logMutex);
            serverLog << line << "\n";
        }
    });
    LoopThread serverThread(loop);
    bench::LoopLags serverLag;
    for (int i = 0; i < server.Threads(); ++i) {
        serverLag.Add(server.Io(i));
    }

    // Baseline: one match alone, in the same process and run.
    auto alone = Drive(self, server.Port(), 2 * matches, 2, 20, 1, false, [] {});
    const long residentBefore = ResidentKiB();
    const double heapBefore = HeapKiB();
    const double cpuBefore = CpuSeconds();
    const auto startedAt = Clock::now();
    long residentLoaded = 0;
    long residentIdle = 0;
    double heapIdle = 0;
    std::size_t open = 0;
    double cpuAtReady = 0;
    double connectSeconds = 0;
    auto loaded = Drive(self, server.Port(), 0, 2 * matches, 50, processes, false, [&] {
        connectSeconds = std::chrono::duration<double>(Clock::now() - startedAt).count();
        open = server.Connections();
        residentLoaded = ResidentKiB();
        cpuAtReady = CpuSeconds();
        // Every connection is idle now (placed, waiting for "go"); the server gives the handshakes'
        // passing peaks back once they are over (a quiet second).
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        residentIdle = ResidentKiB();
        heapIdle = HeapKiB();
        serverLag.Start();
    });
    const double wall = std::chrono::duration<double>(Clock::now() - startedAt).count() - 2.5;
    const double cpu = CpuSeconds() - cpuBefore;
    serverLag.Stop();
    const long residentPeak = PeakResidentKiB();
    const std::size_t stored = store.TakeRecordCount();
    // The players have closed their connections; the server gives memory back once that is over.
    std::this_thread::sleep_for(std::chrono::seconds(30));
    const long residentAfter = ResidentKiB();
    const double heapAfter = HeapKiB();
    const std::size_t openAfter = server.Connections();
    serverThread.Run([&] { server.Stop(); });
    serverThread.Finish();

    // The same load over real stores, right after the in-memory run (at 1,000 matches only: each
    // round makes its accounts in a durable database).
    std::optional<StoreRounds> storeRounds;
    if (matches <= 1000) {
        storeRounds = RunStoreRounds(self, matches, processes, options);
    }

    // Baseline: the same connections, generator, shot rate (each echo player shoots every think, a
    // game player every other one, so the echo players think twice as long) and loop threads, with
    // no game.
    std::vector<std::unique_ptr<asio::io_context>> echoLoops;
    std::vector<asio::io_context*> echoLoopPointers;
    for (int i = 0; i < server.Threads(); ++i) {
        echoLoopPointers.push_back(echoLoops.emplace_back(std::make_unique<asio::io_context>(1)).get());
    }
    EchoServer echo(echoLoopPointers, options.certificateFile, options.privateKeyFile,
                    static_cast<std::size_t>(2 * matches));
    std::vector<std::unique_ptr<LoopThread>> echoThreads;
    bench::LoopLags echoLag;
    for (auto* each : echoLoopPointers) {
        echoThreads.push_back(std::make_unique<LoopThread>(*each));
        echoLag.Add(*each);
    }
    auto echoed = Drive(self, echo.Port(), 0, 2 * matches, 100, processes, true, [&] { echoLag.Start(); });
    echoLag.Stop();
    echoThreads.front()->Run([&] { echo.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    echoThreads.clear();
    std::filesystem::remove_all(folder);

    std::printf("game server: %d concurrent matches (%d TLS connections, all started at once) on loopback, "
                "%d loop threads, in-memory store\n",
                matches, 2 * matches, server.Threads());
    std::printf(
        "  connected, signed in, paired and placed in %.2f s; %zu of %d connections open then, %zu of %d "
        "matches finished\n",
        connectSeconds, open, 2 * matches, stored - 1, matches);
    std::printf(
        "  SHOOT -> MY_SHOT_RESULT   median %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu shots, all; 25-75 "
        "ms think time, %d load processes)  target p99 < 5 ms: %s\n",
        loaded.shots.Percentile(0.5), loaded.shots.Percentile(0.99), loaded.shots.Max(),
        loaded.shots.values.size(), processes, loaded.shots.Percentile(0.99) < 5 ? "met" : "missed");
    std::printf("    baseline, one match     median %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu shots)\n",
                alone.shots.Percentile(0.5), alone.shots.Percentile(0.99), alone.shots.Max(),
                alone.shots.values.size());
    std::printf("    baseline, TLS echo      median %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu shots; the "
                "same connections, load, shot rate and loop threads, no game)\n",
                echoed.shots.Percentile(0.5), echoed.shots.Percentile(0.99), echoed.shots.Max(),
                echoed.shots.values.size());
    auto later = loaded.Later();
    auto echoLater = echoed.Later();
    std::printf("  after each player's first shot (the burst \"go\" starts):\n");
    std::printf("    game server             median %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu shots)\n",
                later.Percentile(0.5), later.Percentile(0.99), later.Max(), later.values.size());
    std::printf("    baseline, TLS echo      median %7.3f ms   p99 %7.3f ms   max %7.3f ms   (%zu shots)\n",
                echoLater.Percentile(0.5), echoLater.Percentile(0.99), echoLater.Max(),
                echoLater.values.size());
    std::printf(
        "  the first shots alone     game p99 %7.3f ms, max %7.3f ms;  echo p99 %7.3f ms, max %7.3f ms\n",
        loaded.firstShots.Percentile(0.99), loaded.firstShots.Max(), echoed.firstShots.Percentile(0.99),
        echoed.firstShots.Max());
    auto serverLags = serverLag.All();
    auto echoLags = echoLag.All();
    std::printf(
        "  loop lag of a 1 ms timer  game server p99 %6.3f ms max %7.3f ms;  echo p99 %6.3f ms max %7.3f "
        "ms (every loop)\n",
        serverLags.Percentile(0.99), serverLags.Max(), echoLags.Percentile(0.99), echoLags.Max());
    std::printf("    late by over %.0f ms      game server %d times, on a CPU %4.1f%% of that time;  echo %d "
                "times, %4.1f%%\n",
                LoopLag::LateMs, serverLag.Late(), 100 * serverLag.LateOnCpu(), echoLag.Late(),
                100 * echoLag.LateOnCpu());
    std::printf("    load generators (worst) with the game p99 %6.3f ms max %7.3f ms;  echo p99 %6.3f ms max "
                "%7.3f ms\n",
                loaded.generatorLagP99, loaded.generatorLagMax, echoed.generatorLagP99,
                echoed.generatorLagMax);
    std::printf("  server CPU per match      %7.3f ms   (%.2f s CPU in %.2f s wall)\n", cpu * 1000 / matches,
                cpu, wall);
    std::printf("    of which connecting     %7.3f ms   (TLS handshakes, AUTH, pairing, placement)\n",
                (cpuAtReady - cpuBefore) * 1000 / matches);
    const double perConnection =
        open ? static_cast<double>(residentIdle - residentBefore) / static_cast<double>(open) : 0.0;
    std::printf("  memory per idle connection %6.1f KiB  (%.1f KiB right after the handshakes)  target < 24 "
                "KiB: %s\n",
                perConnection,
                open ? static_cast<double>(residentLoaded - residentBefore) / static_cast<double>(open) : 0.0,
                perConnection < 24 ? "met" : "missed");
    std::printf("  resident size             before %.1f MiB, at peak %.1f MiB, 30 s after the load %.1f MiB "
                "(%zu connections left; %+.0f%% of before, target within 25%%: %s)\n",
                residentBefore / 1024.0, residentPeak / 1024.0, residentAfter / 1024.0, openAfter,
                100.0 * (static_cast<double>(residentAfter) / static_cast<double>(residentBefore) - 1),
                residentAfter <= residentBefore * 5 / 4 ? "met" : "missed");
    std::printf(
        "  heap in use               before %.1f MiB, with the idle connections %.1f MiB, 30 s after the "
        "load %.1f MiB\n",
        heapBefore / 1024, heapIdle / 1024, heapAfter / 1024);
    if (storeRounds) {
        PrintStoreRounds(*storeRounds, matches);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace
} // namespace bfs

int main(int argc, char** argv) {
    if (argc >= 7 && std::string(argv[1]) == "--load") {
        return bfs::RunLoad(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]),
                            std::string(argv[6]) == "echo");
    }
    bfs::OpenFileLimit::RaiseToHard();
    // Every connection is a descriptor of the server process, beside about two hundred of its own.
    const auto limit = bfs::OpenFileLimit::Current();
    const int most = static_cast<int>((limit - 200) / 2);
    std::vector<int> sizes;
    if (argc >= 2) {
        sizes.push_back(std::stoi(argv[1]));
    } else {
        sizes = {1000, std::min(10000, most)};
        if (most < 10000) {
            std::printf(
                "note: 10,000 matches need 20,000 connections in the server process, and the open-file "
                "limit here is %llu (the hard limit, which this process may not raise): the large run "
                "is %d matches\n",
                static_cast<unsigned long long>(limit), most);
        }
    }
    const int threads =
        argc >= 4 ? std::stoi(argv[3]) : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    for (const int matches : sizes) {
        // About 1,250 players per load process, at least four processes.
        const int processes = argc >= 3 ? std::stoi(argv[2]) : std::max(4, 2 * matches / 1250);
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            std::exit(bfs::RunBenchmark(argv[0], matches, processes, threads));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    std::printf("shots to sink a fleet, average over 1,000 random boards\n");
    const double random = bfs::BotSimulation::AverageShots(std::nullopt, 1000, 1);
    const double easy = bfs::BotSimulation::AverageShots(bfs::BotLevel::Easy, 1000, 1);
    const double hard = bfs::BotSimulation::AverageShots(bfs::BotLevel::Hard, 1000, 1);
    std::printf("  random shooter (baseline) %6.2f   (expected 14 x 101 / 15 = 94.27)\n", random);
    std::printf("  easy bot                  %6.2f\n", easy);
    std::printf("  hard bot                  %6.2f\n", hard);
    return 0;
}
