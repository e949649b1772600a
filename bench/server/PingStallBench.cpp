// PING at 10,000 idle signed-in connections: the game server (one loop thread per core) holds them
// while load processes (this program with --idle) sign in and then only read; every connection is
// pinged 15 s after it opened, spread so that no tick sends more than its share. It prints the lag
// of a 1 ms timer on every loop while the first PINGs go out (from 14.5 s to 31 s after the first
// connection), beside the same
// loops' lag over the seconds before, when the same connections were idle and no PING was due (the
// baseline of the same run: what the machine itself stalls the loops). Target: longest stall under
// 2 ms. The load processes open their connections a hundred at a time each.
//
//   build/release/server/PingStallBench [connections [load processes]]
#include "common/LineSplitter.h"
#include "server/LoopLag.h"
#include "server/line/GameServer.h"
#include "server/line/OpenFileLimit.h"
#include "server/matchsupport/MemoryPlayerStore.h"
#include "support/TlsTestServer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bfs {
namespace {

using bench::Clock;

// One idle player: connects, signs in, then reads and counts the PINGs.
class IdlePlayer : public std::enable_shared_from_this<IdlePlayer> {
public:
    IdlePlayer(asio::io_context& loop, asio::ssl::context& tls, int port, int index, int& ready, int& pings,
               std::function<void()> onReady)
        : stream_(loop, tls), port_(port), index_(index), ready_(ready), pings_(pings),
          onReady_(std::move(onReady)) {}

    void Start() {
        auto self = shared_from_this();
        stream_.lowest_layer().async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
            [self](const boost::system::error_code& error) {
                if (error) {
                    std::cerr << "connect: " << error.message() << "\n";
                    return;
                }
                self->stream_.async_handshake(asio::ssl::stream_base::client,
                                              [self](const boost::system::error_code& e) {
                                                  if (e) {
                                                      std::cerr << "handshake: " << e.message() << "\n";
                                                      return;
                                                  }
                                                  self->SignIn();
                                              });
            });
    }

private:
    void SignIn() {
        auth_ =
            "AUTH player" + std::to_string(index_) + "@load.test S" + std::to_string(index_) + " 9.0 ios\n";
        asio::async_write(stream_, asio::buffer(auth_),
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              if (error) {
                                  return;
                              }
                              self->Read();
                              if (++self->ready_, self->onReady_) {
                                  self->onReady_();
                              }
                          });
    }

    void Read() {
        stream_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t count) {
                if (error) {
                    return;
                }
                self->lines_.Append(std::string_view(self->buffer_.data(), count));
                while (const auto line = self->lines_.Next()) {
                    if (*line == "PING") {
                        ++self->pings_;
                    }
                }
                self->Read();
            });
    }

    asio::ssl::stream<tcp::socket> stream_;
    int port_;
    int index_;
    int& ready_;
    int& pings_;
    std::function<void()> onReady_;
    std::string auth_;
    std::array<char, 1024> buffer_{};
    bf::LineSplitter lines_;
};

// A load process: players [first, first + count); writes "ready" once all have signed in, then at a
// line on its standard input writes how many PINGs they received and ends.
int RunIdle(int port, int first, int count) {
    asio::io_context loop;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_verify_mode(asio::ssl::verify_none); // the benchmark's own server on loopback
    int ready = 0;
    int pings = 0;
    asio::posix::stream_descriptor input(loop, ::dup(0));
    asio::streambuf stopLine;
    std::vector<std::shared_ptr<IdlePlayer>> players;
    // The connections are opened a hundred at a time per process (the next as one signs in): this
    // benchmark is about connections that are idle, not about a burst of handshakes.
    std::size_t started = 0;
    std::function<void()> onReady = [&] {
        if (started < players.size()) {
            players[started++]->Start();
        }
        if (ready == count) {
            std::cout << "ready" << std::endl;
            asio::async_read_until(input, stopLine, '\n', [&](const boost::system::error_code&, std::size_t) {
                std::cout << "pings " << pings << std::endl;
                loop.stop();
            });
        }
    };
    for (int i = first; i < first + count; ++i) {
        players.push_back(std::make_shared<IdlePlayer>(loop, tls, port, i, ready, pings, [&] { onReady(); }));
    }
    while (started < std::min<std::size_t>(100, players.size())) {
        players[started++]->Start();
    }
    loop.run();
    return 0;
}

struct Child {
    pid_t pid = 0;
    FILE* from = nullptr;
    int to = -1;
};

Child Spawn(const char* self, int port, int first, int count) {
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
    std::vector<std::string> words{self, "--idle", std::to_string(port), std::to_string(first),
                                   std::to_string(count)};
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
    return child;
}

// Runs a loop on a thread of its own until destroyed.
struct LoopThread {
    explicit LoopThread(asio::io_context& loop) : loop(loop), thread([this] { this->loop.run(); }) {}
    ~LoopThread() {
        work.reset();
        loop.stop();
        thread.join();
    }
    asio::io_context& loop;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(loop);
    std::thread thread;
};

void Print(const char* what, bench::LoopLags& lags) {
    auto all = lags.All();
    std::printf(
        "    %-34s p99 %6.3f ms   longest %7.3f ms   late by over %.0f ms %d times (on a CPU %4.1f%% of "
        "that time)   (%zu firings)\n",
        what, all.Percentile(0.99), all.Max(), bench::LoopLag::LateMs, lags.Late(), 100 * lags.LateOnCpu(),
        all.values.size());
}

int RunBenchmark(const char* self, int connections, int processes) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto& certificate = bf::TlsTestServer::TestCertificate();
    const auto folder =
        std::filesystem::temp_directory_path() / ("bf-ping-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "cert.pem") << certificate.certificatePem;
    std::ofstream(folder / "key.pem") << certificate.privateKeyPem;
    test::MemoryPlayerStore store;
    for (int i = 0; i < connections; ++i) {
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
    options.threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    options.maxConnections = static_cast<std::size_t>(connections) + 16;
    // Idle connections that have signed in are held: AUTH comes at once, and no time limit runs.
    GameServer server(loop, options, store, clock, [](std::string_view) {});
    LoopThread serverThread(loop);
    bench::LoopLags quiet;
    bench::LoopLags pinging;
    for (int i = 0; i < server.Threads(); ++i) {
        quiet.Add(server.Io(i));
        pinging.Add(server.Io(i));
    }

    const auto started = Clock::now();
    std::vector<Child> children;
    for (int p = 0; p < processes; ++p) {
        const int share = connections / processes + (p < connections % processes ? 1 : 0);
        const int first = p * (connections / processes) + std::min(p, connections % processes);
        children.push_back(Spawn(self, server.Port(), first, share));
    }
    for (auto& child : children) {
        char line[64];
        if (std::fgets(line, sizeof line, child.from) == nullptr || std::string(line) != "ready\n") {
            throw std::runtime_error("a load process did not get ready");
        }
    }
    const double readyAfter = std::chrono::duration<double>(Clock::now() - started).count();
    // The AUTH lines are handled; no connection's first PING is due before 15 s after the first
    // one opened, so the seconds until then are the baseline.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto firstPingDue = started + std::chrono::seconds(15) - std::chrono::milliseconds(500);
    quiet.Start();
    std::this_thread::sleep_until(firstPingDue);
    quiet.Stop();
    const std::size_t open = server.Connections();
    // Every connection opened before `readyAfter`; its first PING is due 15 s after it opened.
    pinging.Start();
    // Spread over the interval, the last first PING may go out up to 15 s after it was due.
    std::this_thread::sleep_until(started + std::chrono::seconds(31));
    pinging.Stop();
    int pings = 0;
    for (auto& child : children) {
        if (write(child.to, "stop\n", 5) != 5) {
            throw std::runtime_error("stop");
        }
        int received = 0;
        if (std::fscanf(child.from, "pings %d", &received) == 1) {
            pings += received;
        }
        std::fclose(child.from);
        close(child.to);
        waitpid(child.pid, nullptr, 0);
    }
    serverThread.loop.post([&] { server.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::filesystem::remove_all(folder);

    std::printf("PING at %d idle signed-in TLS connections (%zu open on the server), %d loop threads; all "
                "connected and signed in within %.2f s\n",
                connections, open, server.Threads(), readyAfter);
    std::printf("  loop lag of a 1 ms timer, every loop:\n");
    Print("while every first PING went out", pinging);
    Print("baseline, same connections, no PING", quiet);
    auto all = pinging.All();
    std::printf(
        "  PINGs received by 31 s: %d (at least one per connection expected)   longest stall target < 2 "
        "ms: %s\n",
        pings, all.Max() < 2 ? "met" : "missed");
    return 0;
}

} // namespace
} // namespace bfs

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--idle") {
        return bfs::RunIdle(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]));
    }
    bfs::OpenFileLimit::RaiseToHard();
    const int connections = argc >= 2 ? std::stoi(argv[1]) : 10000;
    const int processes = argc >= 3 ? std::stoi(argv[2]) : 8;
    return bfs::RunBenchmark(argv[0], connections, processes);
}
