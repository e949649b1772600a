// The game server under load, on loopback: the benchmark runs the server in this process and
// starts a load generator (this same program with --load) as a second process, which opens 2,000
// TLS connections and plays 1,000 matches at once. It prints the SHOOT -> "MY_SHOT_RESULT"
// latency beside that of one match played alone first, the server's CPU time per match and its
// memory per connection beside the process's memory before the connections. Then the bots' average
// shots to sink a fleet over 1,000 simulated boards, beside a random shooter's.
//
//   build/release/server/GameServerBench [matches]
#include "server/bots/BotSimulation.h"
#include "server/line/GameServer.h"
#include "server/matchsupport/MemoryPlayerStore.h"
#include "support/TlsTestServer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bfs {
namespace {

using Clock = std::chrono::steady_clock;

// Every player lays this fleet along the top rows and shoots the cells in order, so each match
// ends after the first shooter's 35th shot.
constexpr const char* Fleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";

// One scripted player of the load generator.
class LoadPlayer : public std::enable_shared_from_this<LoadPlayer> {
public:
    // What all players of the generator share.
    struct Shared {
        std::vector<double> latencies;
        int started = 0;  // players whose shooting phase has begun
        int finished = 0; // players who got their result
        bool go = false;  // shooting may begin
        std::function<void()> onAllStarted;
        std::function<void()> onAllFinished;
        int count = 0;
        std::vector<std::shared_ptr<LoadPlayer>> waiting; // on turn before "go"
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
                self->stream_.lowest_layer().set_option(tcp::no_delay(true));
                self->stream_.async_handshake(
                    asio::ssl::stream_base::client, [self](const boost::system::error_code& e) {
                        if (e) {
                            std::cerr << "handshake: " << e.message() << "\n";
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
                self->received_.append(self->buffer_.data(), count);
                std::size_t start = 0;
                for (auto end = self->received_.find('\n'); end != std::string::npos;
                     end = self->received_.find('\n', start)) {
                    self->Handle(std::string_view(self->received_).substr(start, end - start));
                    start = end + 1;
                }
                self->received_.erase(0, start);
                self->Read();
            });
    }

    void Handle(std::string_view line) {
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
            shared_.latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt_).count());
        } else if (line.starts_with("GAME_RESULT")) {
            boost::system::error_code ignored;
            stream_.lowest_layer().close(ignored);
            if (++shared_.finished == shared_.count && shared_.onAllFinished) {
                shared_.onAllFinished();
            }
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
    std::string received_;
    std::string pending_;
    std::string writing_;
    int nextCell_ = 0;
    Clock::time_point sentAt_;
};

// The load generator: players [first, first + count), two per match. Once every match has
// reached its shooting phase it writes "ready" and waits for a line on its standard input before
// the first shots; at the end it writes the sorted latencies.
int RunLoad(int port, int first, int count, int pauseMs) {
    asio::io_context loop;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_verify_mode(asio::ssl::verify_none); // the benchmark's own server on loopback
    LoadPlayer::Shared shared;
    shared.count = count;
    asio::posix::stream_descriptor input(loop, ::dup(0));
    asio::streambuf goLine;
    shared.onAllStarted = [&] {
        std::cout << "ready" << std::endl;
        asio::async_read_until(input, goLine, '\n', [&](const boost::system::error_code&, std::size_t) {
            for (auto& player : shared.waiting) {
                player->Go();
            }
            shared.waiting.clear();
        });
    };
    shared.onAllFinished = [&] { loop.stop(); };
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

struct Latencies {
    std::vector<double> values;
    double Percentile(double p) const {
        return values.empty()
                   ? 0
                   : values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
    }
};

// One run of the load generator as child processes, each with its share of the players (so that
// the generator's own work does not become the latency it measures): `whenReady` runs once all
// matches are in their shooting phase, before they shoot; answers the latencies.
Latencies Drive(const char* self, int port, int first, int count, int pauseMs, int processes,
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
                                       std::to_string(pauseMs)};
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
            throw std::runtime_error("a load generator did not get ready");
        }
    }
    whenReady();
    for (auto& child : children) {
        if (write(child.to, "go\n", 3) != 3) {
            throw std::runtime_error("go");
        }
    }
    Latencies result;
    for (auto& child : children) {
        std::size_t n = 0;
        if (std::fscanf(child.from, "latencies %zu", &n) == 1) {
            for (std::size_t i = 0; i < n; ++i) {
                double value = 0;
                if (std::fscanf(child.from, "%lf", &value) != 1) {
                    break;
                }
                result.values.push_back(value);
            }
        }
        std::fclose(child.from);
        close(child.to);
        int status = 0;
        waitpid(child.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "a load generator did not finish every match\n";
        }
    }
    std::sort(result.values.begin(), result.values.end());
    return result;
}

int RunBenchmark(const char* self, int matches) {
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
    GameServer server(loop, options, store, clock, [](std::string_view) {});
    std::thread serverThread([&] {
        auto work = asio::make_work_guard(loop);
        loop.run();
    });
    const auto connections = [&] {
        std::promise<std::size_t> count;
        asio::post(loop, [&] { count.set_value(server.Coordinator().Connections()); });
        return count.get_future().get();
    };

    // Baseline: one match alone, in the same process and run.
    const auto alone = Drive(self, server.Port(), 2 * matches, 2, 20, 1, [] {});
    const long residentBefore = ResidentKiB();
    const double cpuBefore = CpuSeconds();
    const auto startedAt = Clock::now();
    long residentLoaded = 0;
    std::size_t open = 0;
    double cpuAtReady = 0;
    const auto loaded = Drive(self, server.Port(), 0, 2 * matches, 50, 4, [&] {
        open = connections();
        residentLoaded = ResidentKiB();
        cpuAtReady = CpuSeconds();
    });
    const double wall = std::chrono::duration<double>(Clock::now() - startedAt).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const std::size_t stored = store.Records().size();
    asio::post(loop, [&] { server.Stop(); });
    loop.stop();
    serverThread.join();
    std::filesystem::remove_all(folder);

    std::printf("game server: %d concurrent matches (%d TLS connections) on loopback, in-memory store\n",
                matches, 2 * matches);
    std::printf("  SHOOT -> MY_SHOT_RESULT   median %7.3f ms   p99 %7.3f ms   (%zu shots, 25-75 ms think "
                "time, 4 load processes)\n",
                loaded.Percentile(0.5), loaded.Percentile(0.99), loaded.values.size());
    std::printf("    baseline, one match     median %7.3f ms   p99 %7.3f ms   (%zu shots)\n",
                alone.Percentile(0.5), alone.Percentile(0.99), alone.values.size());
    std::printf(
        "  server CPU per match      %7.3f ms   (%.2f s CPU in %.2f s wall; %zu of %d matches recorded)\n",
        cpu * 1000 / matches, cpu, wall, stored - 1, matches);
    std::printf("    of which connecting     %7.3f ms   (TLS handshakes, AUTH, pairing, placement)\n",
                (cpuAtReady - cpuBefore) * 1000 / matches);
    std::printf("  server memory             %7.1f KiB per connection (%ld KiB resident with %zu open, %ld "
                "KiB before)\n",
                open ? static_cast<double>(residentLoaded - residentBefore) / static_cast<double>(open) : 0.0,
                residentLoaded, open, residentBefore);

    std::printf("shots to sink a fleet, average over 1,000 random boards\n");
    const double random = BotSimulation::AverageShots(std::nullopt, 1000, 1);
    const double easy = BotSimulation::AverageShots(BotLevel::Easy, 1000, 1);
    const double hard = BotSimulation::AverageShots(BotLevel::Hard, 1000, 1);
    std::printf("  random shooter (baseline) %6.2f   (expected 14 x 101 / 15 = 94.27)\n", random);
    std::printf("  easy bot                  %6.2f\n", easy);
    std::printf("  hard bot                  %6.2f\n", hard);
    return 0;
}

} // namespace
} // namespace bfs

int main(int argc, char** argv) {
    if (argc >= 6 && std::string(argv[1]) == "--load") {
        return bfs::RunLoad(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
    }
    const int matches = argc >= 2 ? std::stoi(argv[1]) : 1000;
    return bfs::RunBenchmark(argv[0], matches);
}
