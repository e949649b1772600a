// Game-server instances on a NATS bus under load: 1,000 matches (2,000 loopback TLS players in this
// process) first on one instance alone, then over three instances of a cluster, each match with
// one player on instance 0 and the other on instance 1 or 2, so that every match is hosted on one
// instance and relayed by another. Beside each other from the same run it prints the pairing delay
// (the second of a match's players to search: its FIND_MATCH sent to MATCH_FOUND read), the SHOOT ->
// "MY_SHOT_RESULT" latency, and the server CPU per match: of the lone instance, and of the host and of the
// relaying instances. Real processes: a throw-away PostgreSQL cluster, nats-server and the release
// brinefleet-server.
//
//   build/release/server/ClusterBench [matches]
#include <utility>

#include "common/LineSplitter.h"
#include "server/crypto/Tokens.h"
#include "server/line/Asio.h"
#include "server/store/Store.h"
#include "server/support/ChildProcess.h"
#include "server/support/PostgresCluster.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

#include <pqxx/pqxx>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bfs {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* Fleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";
// The cells of that fleet: the first shooter sinks it with its 14th shot.
constexpr int FleetCells[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2},
                                 {2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};
constexpr int Generators = 4;        // load threads, each with its own loop
constexpr auto SearchSpacing = 25ms; // between two matches' searches
constexpr auto PartnerLag = 60ms;    // the second player of a match searches this much later
constexpr auto ShotPause = 500ms;    // each player thinks half to one and a half times this

struct Figures {
    std::vector<double> values;
    double At(double p) {
        std::sort(values.begin(), values.end());
        return values.empty()
                   ? 0
                   : values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
    }
};

struct PlayerAccount {
    std::string email;
    std::string session;
};

// What the players of one run share; each generator thread adds to its own figures.
struct Run {
    std::atomic<int> shooting{0};
    std::atomic<int> finished{0};
    std::atomic<bool> go{false};
    int players = 0;
    std::vector<Figures> pairing{Generators};
    std::vector<Figures> shots{Generators};
    // Every shot but each player's first: those all come in the one burst that "go" starts.
    std::vector<Figures> laterShots{Generators};
    std::vector<asio::io_context*> loops;
    std::function<void()> onAllShooting;
};

class Player : public std::enable_shared_from_this<Player> {
public:
    Player(asio::io_context& loop, asio::ssl::context& tls, int generator, Run& run, PlayerAccount account,
           int port, Clock::time_point searchAt, bool second)
        : stream_(loop, tls), timer_(loop), generator_(generator), run_(run), account_(std::move(account)),
          port_(port), searchAt_(searchAt), second_(second),
          random_(static_cast<unsigned>(std::hash<std::string>{}(account_.email))) {}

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
                        self->Send("AUTH " + self->account_.email + " " + self->account_.session +
                                   " 9.0 ios");
                        self->Read();
                        self->timer_.expires_at(self->searchAt_);
                        self->timer_.async_wait([self](const boost::system::error_code& waited) {
                            if (!waited) {
                                self->searchedAt_ = Clock::now();
                                self->Send("FIND_MATCH");
                            }
                        });
                    });
            });
    }

    // The first shooter's first shot, once every match is shooting.
    void Go() {
        if (firstShooter_) {
            ShootSoon();
        }
    }

private:
    void Read() {
        stream_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t count) {
                if (error) {
                    return;
                }
                const auto arrived = Clock::now();
                self->lines_.Append(std::string_view(self->buffer_.data(), count));
                while (const auto line = self->lines_.Next()) {
                    self->Handle(*line, arrived);
                }
                self->Read();
            });
    }

    static double Ms(Clock::duration duration) {
        return std::chrono::duration<double, std::milli>(duration).count();
    }

    void Handle(std::string_view line, Clock::time_point arrived) {
        if (line.starts_with("MATCH_FOUND")) {
            // Timed for the second of the two to search: from the moment both search.
            if (second_) {
                run_.pairing[static_cast<std::size_t>(generator_)].values.push_back(
                    Ms(arrived - searchedAt_));
            }
            Send(Fleet);
        } else if (line.starts_with("SHOOTING_STARTS")) {
            firstShooter_ = line == "SHOOTING_STARTS YOU_FIRST";
            if (++run_.shooting == run_.players && run_.onAllShooting) {
                run_.onAllShooting();
            }
        } else if (line.starts_with("OPPONENT_SHOT_RESULT")) {
            ShootSoon();
        } else if (line.starts_with("MY_SHOT_RESULT")) {
            const double latency = Ms(arrived - shotAt_);
            run_.shots[static_cast<std::size_t>(generator_)].values.push_back(latency);
            if (nextCell_ > 1) {
                run_.laterShots[static_cast<std::size_t>(generator_)].values.push_back(latency);
            }
        } else if (line.starts_with("GAME_RESULT")) {
            boost::system::error_code ignored;
            stream_.lowest_layer().close(ignored);
            ++run_.finished;
        }
    }

    void ShootSoon() {
        const auto think = std::uniform_int_distribution<long long>(ShotPause.count() / 2,
                                                                    ShotPause.count() * 3 / 2)(random_);
        timer_.expires_after(std::chrono::milliseconds(think));
        timer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error && self->nextCell_ < 14) {
                const auto* cell = FleetCells[self->nextCell_++];
                self->shotAt_ = Clock::now();
                self->Send("SHOOT " + std::to_string(cell[0]) + " " + std::to_string(cell[1]));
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
    int generator_;
    Run& run_;
    PlayerAccount account_;
    int port_;
    Clock::time_point searchAt_;
    bool second_;
    Clock::time_point searchedAt_;
    Clock::time_point shotAt_;
    std::minstd_rand random_;
    std::array<char, 4096> buffer_{};
    bf::LineSplitter lines_;
    std::string pending_;
    std::string writing_;
    int nextCell_ = 0;
    bool firstShooter_ = false;
};

// CPU seconds a process has used (user and system).
double ProcessCpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            user = std::stoll(field);
        } else if (i == 15) {
            system = std::stoll(field);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Result {
    Figures pairing;
    Figures shots;
    Figures laterShots;
    int finished = 0;
};

// Plays `matches` matches: the first player of match k on `firstPort`, the second on
// `secondPort(k)`, searching PartnerLag later; every match's two players share points that no
// other match searching at the same time is near, so that no instance pairs two players of
// different matches itself and each pair is found by the cluster.
Result Play(int matches, const std::vector<PlayerAccount>& accounts, int firstPort,
            const std::function<int(int)>& secondPort) {
    Run run;
    run.players = matches * 2;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (int i = 0; i < Generators; ++i) {
        loops.push_back(std::make_unique<asio::io_context>());
        run.loops.push_back(loops.back().get());
    }
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_verify_mode(asio::ssl::verify_none); // the benchmark's own servers on loopback
    std::vector<std::vector<std::shared_ptr<Player>>> players(Generators);
    run.onAllShooting = [&] {
        for (int g = 0; g < Generators; ++g) {
            asio::post(*loops[static_cast<std::size_t>(g)], [&, g] {
                for (auto& player : players[static_cast<std::size_t>(g)]) {
                    player->Go();
                }
            });
        }
    };
    // Connections and sign-ins first, then the searches one match after another.
    const auto start = Clock::now() + 3s;
    for (int k = 0; k < matches; ++k) {
        for (int side = 0; side < 2; ++side) {
            const int g = (2 * k + side) % Generators;
            auto& loop = *loops[static_cast<std::size_t>(g)];
            const auto at = start + SearchSpacing * k + (side == 1 ? PartnerLag : 0ms);
            players[static_cast<std::size_t>(g)].push_back(
                std::make_shared<Player>(loop, tls, g, run, accounts[static_cast<std::size_t>(2 * k + side)],
                                         side == 0 ? firstPort : secondPort(k), at, side == 1));
            asio::post(loop, [player = players[static_cast<std::size_t>(g)].back()] { player->Start(); });
        }
    }
    std::vector<std::thread> threads;
    for (auto& loop : loops) {
        threads.emplace_back([&loop] {
            auto work = asio::make_work_guard(*loop);
            loop->run_for(std::chrono::seconds(240));
        });
    }
    while (run.finished < run.players && Clock::now() < start + 230s) {
        std::this_thread::sleep_for(100ms);
    }
    for (auto& loop : loops) {
        loop->stop();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    Result result;
    for (int g = 0; g < Generators; ++g) {
        auto& pairing = run.pairing[static_cast<std::size_t>(g)].values;
        auto& shots = run.shots[static_cast<std::size_t>(g)].values;
        auto& later = run.laterShots[static_cast<std::size_t>(g)].values;
        result.laterShots.values.insert(result.laterShots.values.end(), later.begin(), later.end());
        result.pairing.values.insert(result.pairing.values.end(), pairing.begin(), pairing.end());
        result.shots.values.insert(result.shots.values.end(), shots.begin(), shots.end());
    }
    result.finished = run.finished;
    return result;
}

// Points of each match's players: 15 levels 150 apart, one level per match in turn, so that the
// matches searching at once (about ten) are all further apart than the widest window in that time.
void SetPoints(const std::string& store, const std::vector<std::int64_t>& ids) {
    pqxx::connection connection(store);
    pqxx::work work(connection);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        work.exec("UPDATE accounts SET points = " + std::to_string(600 + 150 * ((i / 2) % 15)) +
                  " WHERE id = " + std::to_string(ids[i]));
    }
    work.commit();
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

int RunBenchmark(int matches) {
    std::string whyNot;
    auto* postgres = PostgresCluster::Shared(whyNot);
    if (postgres == nullptr) {
        std::cerr << "ClusterBench needs PostgreSQL: " << whyNot << "\n";
        return 1;
    }
    const auto storeString = postgres->ConnectionString(postgres->CreateDatabase());
    TempFolder data("brinefleet-clusterbench");
    auto store = OpenStore({storeString, data.Path().string(), false, 2});
    if (!store) {
        std::cerr << "store: " << store.Detail() << "\n";
        return 1;
    }
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::vector<PlayerAccount> accounts;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 2 * matches; ++i) {
        const auto name = "load" + std::to_string(i);
        const auto account = (*store)->CreateAccount({name + "@load.test", name, "", 0, true, {}}, now);
        auto session = NewRandomToken();
        (*store)->CreateSession({TokenDigest(session), account->id, now, now + 1h});
        accounts.push_back({name + "@load.test", session});
        ids.push_back(account->id);
    }

    ChildProcess nats("nats-server", {"-a", "127.0.0.1", "-p", "-1"}, {});
    const auto natsPort = nats.WaitFor("Listening for client connections on 127.0.0.1:([0-9]+)");
    const std::string natsUrl = "nats://127.0.0.1:" + natsPort;
    const auto start = [&](bool clustered) {
        std::vector<std::string> arguments = {
            "--data-dir", data.Path().string(), "--store", storeString, "--account-port",
            "0",          "--game-port",        "0"};
        // One loop thread each: an instance of a cluster runs on one, so the lone instance does too.
        arguments.insert(arguments.end(), {"--game-threads", "1"});
        if (clustered) {
            arguments.insert(arguments.end(), {"--nats", natsUrl});
        }
        auto process = std::make_unique<ServerProcess>(BRINEFLEET_SERVER_PROGRAM, arguments);
        const auto port = process->WaitFor("game server on [0-9.]+:([0-9]+)", 30s);
        if (port.empty()) {
            throw std::runtime_error("instance did not start: " + process->Output());
        }
        process->WaitFor("ready", 30s);
        return std::make_pair(std::move(process), std::stoi(port));
    };

    // One instance alone.
    SetPoints(storeString, ids);
    auto [alone, alonePort] = start(false);
    const double aloneCpuBefore = ProcessCpu(alone->Pid());
    auto one = Play(matches, accounts, alonePort, [port = alonePort](int) { return port; });
    const double aloneCpu = ProcessCpu(alone->Pid()) - aloneCpuBefore;
    alone->StopWith(SIGTERM);

    // Three instances: instance 0 hosts (its players searched first), 1 and 2 relay.
    SetPoints(storeString, ids);
    std::vector<std::unique_ptr<ServerProcess>> instances;
    std::vector<int> ports;
    for (int i = 0; i < 3; ++i) {
        auto [process, port] = start(true);
        instances.push_back(std::move(process));
        ports.push_back(port);
    }
    std::this_thread::sleep_for(1s); // the decider lease is taken within half a second
    std::vector<double> cpuBefore;
    for (auto& instance : instances) {
        cpuBefore.push_back(ProcessCpu(instance->Pid()));
    }
    auto three =
        Play(matches, accounts, ports[0], [&](int k) { return ports[1 + static_cast<std::size_t>(k % 2)]; });
    std::vector<double> cpu;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        cpu.push_back(ProcessCpu(instances[i]->Pid()) - cpuBefore[i]);
    }
    const auto hosted = Count(instances[0]->Output(), "hosted here with a seat on");
    const auto hostedElsewhere = Count(instances[1]->Output(), "hosted here with a seat on") +
                                 Count(instances[2]->Output(), "hosted here with a seat on");
    // "match N: account A against account B" for every match an instance judges.
    std::size_t local = 0;
    for (auto& instance : instances) {
        local += Count(instance->Output(), " against account ");
    }
    local -= hosted + hostedElsewhere;
    for (auto& instance : instances) {
        instance->StopWith(SIGTERM);
    }

    const double oneP99 = one.shots.At(0.99);
    const double relayP99 = three.shots.At(0.99);
    std::cout << "ClusterBench: " << matches << " matches, " << 2 * matches << " players, shots "
              << ShotPause.count() << " ms apart on average\n";
    std::cout << "one instance: " << one.finished << " of " << 2 * matches
              << " players finished; pairing median " << one.pairing.At(0.5) << " ms, p99 "
              << one.pairing.At(0.99) << " ms; shot median " << one.shots.At(0.5) << " ms, p99 " << oneP99
              << " ms over " << one.shots.values.size() << " shots; CPU per match "
              << aloneCpu * 1000 / matches << " ms\n";
    std::cout << "three instances: " << three.finished << " of " << 2 * matches << " players finished; "
              << hosted << " matches hosted on instance 0 with the other seat on 1 or 2, " << hostedElsewhere
              << " hosted on 1 or 2, " << local << " within one instance\n";
    std::cout << "across instances: pairing median " << three.pairing.At(0.5) << " ms, p99 "
              << three.pairing.At(0.99) << " ms; shot through the relay median " << three.shots.At(0.5)
              << " ms, p99 " << relayP99 << " ms over " << three.shots.values.size() << " shots\n";
    std::cout << "CPU per match: host (instance 0) " << cpu[0] * 1000 / matches << " ms, relaying instances "
              << (cpu[1] + cpu[2]) * 1000 / matches << " ms together, beside " << aloneCpu * 1000 / matches
              << " ms on one instance alone\n";
    std::cout
        << "shots after each player's first (the first shots all come in one burst): one instance median "
        << one.laterShots.At(0.5) << " ms, p99 " << one.laterShots.At(0.99)
        << " ms; through the relay median " << three.laterShots.At(0.5) << " ms, p99 "
        << three.laterShots.At(0.99) << " ms\n";
    std::cout << "relay p99 " << relayP99 - oneP99
              << " ms above the lone instance's p99 (target: within 2 ms): "
              << (relayP99 - oneP99 <= 2 ? "met" : "missed") << "\n";
    return one.finished == 2 * matches && three.finished == 2 * matches ? 0 : 1;
}

} // namespace
} // namespace bfs

int main(int argc, char** argv) {
    const int matches = argc > 1 ? std::atoi(argv[1]) : 1000;
    try {
        return bfs::RunBenchmark(matches);
    } catch (const std::exception& error) {
        std::cerr << "ClusterBench: " << error.what() << "\n";
        return 1;
    }
}
