// The session manager's handing of received lines to the main thread, each figure beside a bare
// loop doing the same work in the same run:
//  - the cost of the frame that dispatches a burst of 1,000 queued lines (shot results, chat lines,
//    pings, as a busy or hostile server sends them), beside a loop that takes the same records from
//    a locked queue and logs, reads and hands on each the same way, with no scene around it;
//  - the latency from a line's arrival on the client's socket (its reader thread raising it) to its
//    handler on the main thread, with frames paced at 60 per second, beside a 60 fps loop that
//    drains a locked queue filled straight from the reader thread. Lines come at a steady pace that
//    is not a multiple of the frame, so they arrive at every point of a frame.
#include "common/FormUrlCodec.h"
#include "common/ShotResultCodec.h"
#include "net/MultiplayerGameManager.h"
#include "net/NetworkClient.h"
#include "platform/GameObject.h"
#include "platform/headless/HeadlessEngine.h"
#include "platform/headless/RecordingLog.h"
#include "support/LobbyTestSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bf {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double FrameBudget = 1.0 / 60.0;
constexpr auto FrameInterval = std::chrono::nanoseconds(1'000'000'000 / 60);
constexpr int BurstSize = 1000;

double Micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

double Median(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

// Takes everything the manager hands on and folds it into a sum, so no call is free.
class SummingReceivers : public LobbyEvents, public MatchEvents, public ChatEvents {
public:
    long long sum = 0;
    void onMatchFound(const std::vector<std::string>& arguments) override { sum += arguments.size(); }
    void onUpgradeNeeded(const std::string& url) override { sum += url.size(); }
    void onSessionExpired() override { ++sum; }
    void onShipsPlaced(const std::vector<std::string>& arguments) override { sum += arguments.size(); }
    void StartShooting(bool youFirst) override { sum += youFirst; }
    void onMyShotResult(bool hit, int x, int y, bool reveal, int type, int rx, int ry,
                        bool horizontal) override {
        sum += hit + x + y + reveal + type + rx + ry + horizontal;
    }
    void opponentShotResult(bool hit, int x, int y, bool reveal, int type, int rx, int ry,
                            bool horizontal) override {
        sum += hit + x + y + reveal + type + rx + ry + horizontal;
    }
    void onGameResult(bool win, int a, int b, int c, int d) override { sum += win + a + b + c + d; }
    void onDisconnect(const std::string& error) override { sum += error.size(); }
    void onNewMessage(const std::string& message) override { sum += message.size(); }
};

// The burst: four opponent's shots, three own shots, two chat lines and a ping in every ten.
const std::vector<NetworkEventArgsBase>& Burst() {
    static const std::vector<NetworkEventArgsBase> burst = [] {
        std::vector<NetworkEventArgsBase> lines;
        for (int i = 0; i < BurstSize; ++i) {
            const std::string x = std::to_string(i % 10);
            const std::string y = std::to_string(i / 10 % 10);
            switch (i % 10) {
            case 0:
            case 2:
            case 4:
            case 6:
                lines.push_back(NetworkEventArgsBase::FromLine("OPPONENT_SHOT_RESULT True " + x + " " + y +
                                                               " False 0 0 0 False"));
                break;
            case 1:
            case 3:
            case 5:
                lines.push_back(NetworkEventArgsBase::FromLine("MY_SHOT_RESULT False " + x + " " + y +
                                                               " False 0 0 0 False"));
                break;
            case 7:
            case 8:
                lines.push_back(
                    NetworkEventArgsBase::FromLine("CHAT Bj%C3%B6rn:Nice+shot+at+" + x + "%2C" + y + "%21"));
                break;
            default:
                lines.push_back(NetworkEventArgsBase::FromLine("PING"));
            }
        }
        return lines;
    }();
    return burst;
}

std::vector<double> managerBurstMicros;
std::vector<double> bareBurstMicros;

// The manager in a headless scene with every receiver set; each iteration queues the burst as the
// reader thread would (not timed) and times the one frame that dispatches it all.
void BM_FrameDispatchingABurst(benchmark::State& state) {
    HeadlessEngine engine;
    SummingReceivers receivers;
    auto& manager = engine.scene.CreateObject("Session").AddComponent<MultiplayerGameManager>();
    manager.loggedIncontroller = &receivers;
    manager.gamePlayController = &receivers;
    manager.chat = &receivers;
    // The burst's shots and chat fit a match under way: bring the session there first.
    for (const char* line :
         {"MATCH_FOUND Bj%C3%B6rn 3 1250", "SHIPS_PLACED 2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True",
          "SHOOTING_STARTS YOU_FIRST"}) {
        manager.ClientOnOnServerCommandReceived(NetworkEventArgsBase::FromLine(line));
    }
    engine.Step();
    for (auto _ : state) {
        for (const auto& line : Burst()) {
            manager.ClientOnOnServerCommandReceived(line);
        }
        engine.platform.log.Clear();
        const auto start = Clock::now();
        engine.Step();
        const double micros = Micros(Clock::now() - start);
        state.SetIterationTime(micros / 1e6);
        managerBurstMicros.push_back(micros);
    }
    benchmark::DoNotOptimize(receivers.sum);
    state.counters["median_us"] = Median(managerBurstMicros);
    state.counters["share_of_16.7ms"] = Median(managerBurstMicros) / (FrameBudget * 1e6);
}

// The bare loop: the same records from a locked queue, the same "COMMAND" log line, the same field
// reading and the same calls, without the scene, the component or the dispatch's failure handling.
class BareDispatch {
public:
    explicit BareDispatch(Log& log, SummingReceivers& receivers) : log_(log), receivers_(receivers) {}

    void Queue(const NetworkEventArgsBase& line) {
        std::lock_guard lock(mutex_);
        queue_.push_back(line);
    }

    void Drain() {
        for (;;) {
            NetworkEventArgsBase line;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    return;
                }
                line = std::move(queue_.front());
                queue_.pop_front();
            }
            std::string entry = "COMMAND ";
            entry.append(line.Command()).append(" ").append(line.argsString());
            log_.Write(entry);
            Handle(line);
        }
    }

private:
    void Handle(const NetworkEventArgsBase& line) {
        const auto command = line.Command();
        if (command == "OPPONENT_SHOT_RESULT" || command == "MY_SHOT_RESULT") {
            const bool mine = command == "MY_SHOT_RESULT";
            if (mine) {
                log_.Write(line.argsString());
            }
            const auto s = ShotResultCodec::Decode(line.arguments());
            if (mine) {
                receivers_.onMyShotResult(s.hitAnything, s.posX, s.posY, s.revealShip, s.revealShipType,
                                          s.revealShipX, s.revealShipY, s.isHorizontal);
            } else {
                receivers_.opponentShotResult(s.hitAnything, s.posX, s.posY, s.revealShip, s.revealShipType,
                                              s.revealShipX, s.revealShipY, s.isHorizontal);
            }
        } else if (command == "CHAT") {
            const auto text = line.argsString();
            const auto colon = text.find(':');
            const std::string sender(text.substr(0, colon));
            const std::string message = FormUrlCodec::Decode(text.substr(colon + 1));
            log_.Write("Received chat message from " + sender + ": " + message);
            receivers_.onNewMessage(message);
        }
    }

    Log& log_;
    SummingReceivers& receivers_;
    std::mutex mutex_;
    std::deque<NetworkEventArgsBase> queue_;
};

void BM_BareLoopDispatchingABurst(benchmark::State& state) {
    RecordingLog log;
    SummingReceivers receivers;
    BareDispatch bare(log, receivers);
    for (auto _ : state) {
        for (const auto& line : Burst()) {
            bare.Queue(line);
        }
        log.Clear();
        const auto start = Clock::now();
        bare.Drain();
        const double micros = Micros(Clock::now() - start);
        state.SetIterationTime(micros / 1e6);
        bareBurstMicros.push_back(micros);
    }
    benchmark::DoNotOptimize(receivers.sum);
    state.counters["median_us"] = Median(bareBurstMicros);
}

BENCHMARK(BM_FrameDispatchingABurst)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_BareLoopDispatchingABurst)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// --- Latency at 60 fps -------------------------------------------------------------------------------

constexpr int LinesPerRound = 240;
constexpr auto LinePeriod = std::chrono::microseconds(7'300);

// Times of one round's lines, by sequence number: when the reader thread raised it, when the main
// thread's handler got it.
struct Stamps {
    std::vector<Clock::time_point> arrived = std::vector<Clock::time_point>(LinesPerRound);
    std::vector<Clock::time_point> handled = std::vector<Clock::time_point>(LinesPerRound);
    std::atomic<int> handledCount{0};

    void Add(std::vector<double>& into) const {
        for (int i = 0; i < LinesPerRound; ++i) {
            into.push_back(Micros(handled[i] - arrived[i]));
        }
    }
};

// The sequence number at the end of a chat line's text ("...:<n>").
int SequenceOf(std::string_view text) {
    const auto colon = text.rfind(':');
    return std::stoi(std::string(text.substr(colon + 1)));
}

// Sends the round's chat lines at the steady pace, from a thread of its own.
std::thread StartSending(const std::shared_ptr<TlsTestServer::Connection>& peer) {
    return std::thread([peer] {
        auto due = Clock::now();
        for (int i = 0; i < LinesPerRound; ++i) {
            std::this_thread::sleep_until(due);
            peer->SendLine("CHAT bench:" + std::to_string(i));
            due += LinePeriod;
        }
    });
}

// Runs frames at 60 fps, each calling step, until every line of the round is handled (or 10 s).
bool RunFramesUntilHandled(const Stamps& stamps, const std::function<void()>& step) {
    auto frameStart = Clock::now();
    const auto giveUp = frameStart + std::chrono::seconds(10);
    while (stamps.handledCount.load() < LinesPerRound) {
        if (Clock::now() > giveUp) {
            return false;
        }
        step();
        frameStart += FrameInterval;
        std::this_thread::sleep_until(frameStart);
    }
    return true;
}

class StampingChat : public ChatEvents {
public:
    explicit StampingChat(Stamps& stamps) : stamps_(stamps) {}
    void onNewMessage(const std::string& message) override {
        stamps_.handled[SequenceOf(message)] = Clock::now();
        ++stamps_.handledCount;
    }

private:
    Stamps& stamps_;
};

// One round through the session manager: connect, then lines to the chat handler.
bool ManagerRound(std::vector<double>& latencies) {
    Stamps stamps;
    StampingChat chat(stamps);
    bool done = false;
    {
        HeadlessEngine engine;
        LobbyTestSession session(engine);
        session.manager.chat = &chat;
        engine.Step();
        session.manager.Connect();
        auto peer = session.Accept();
        if (!peer || !peer->ReadLine()) {
            return false;
        }
        // Runs on the reader thread right after the manager's own handler has queued the line.
        session.manager.Client()->OnServerCommandReceived.Subscribe(
            [&](NetworkClient&, const NetworkEventArgsBase& e) {
                stamps.arrived[SequenceOf(e.argsString())] = Clock::now();
            });
        auto sender = StartSending(peer);
        done = RunFramesUntilHandled(stamps, [&] { engine.Step(); });
        sender.join();
        // Leaving the scope ends the reader thread before its stamps are read.
    }
    if (done) {
        stamps.Add(latencies);
    }
    return done;
}

// One round through the bare loop: the reader thread's handler stamps and queues, the frame drains.
bool BareRound(std::vector<double>& latencies) {
    TlsTestServer server;
    RecordingLog log;
    Stamps stamps;
    NetworkClient client(server.ClientOptions(), log);
    std::mutex mutex;
    std::deque<NetworkEventArgsBase> queue;
    client.OnServerCommandReceived.Subscribe([&](NetworkClient&, const NetworkEventArgsBase& e) {
        stamps.arrived[SequenceOf(e.argsString())] = Clock::now();
        std::lock_guard lock(mutex);
        queue.push_back(e);
    });
    auto peer = server.NextConnection();
    if (!peer || !peer->WaitForHandshake()) {
        return false;
    }
    auto sender = StartSending(peer);
    const bool done = RunFramesUntilHandled(stamps, [&] {
        for (;;) {
            NetworkEventArgsBase line;
            {
                std::lock_guard lock(mutex);
                if (queue.empty()) {
                    return;
                }
                line = std::move(queue.front());
                queue.pop_front();
            }
            stamps.handled[SequenceOf(line.argsString())] = Clock::now();
            ++stamps.handledCount;
        }
    });
    sender.join();
    if (done) {
        stamps.Add(latencies);
    }
    return done;
}

std::vector<double> managerLatencies;
std::vector<double> bareLatencies;

// Rounds alternate between the manager and the bare loop, the first of each pair swapped every
// round, so both see the same load.
void BM_ArrivalToHandlerAt60Fps(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        const bool managerFirst = round++ % 2 == 0;
        bool ok = true;
        for (int k = 0; k < 2; ++k) {
            ok = ok && ((k == 0) == managerFirst ? ManagerRound(managerLatencies) : BareRound(bareLatencies));
        }
        if (!ok) {
            state.SkipWithError("a round did not see every line handled");
            break;
        }
    }
    state.counters["manager_median_us"] = Median(managerLatencies);
    state.counters["bare_median_us"] = Median(bareLatencies);
}

BENCHMARK(BM_ArrivalToHandlerAt60Fps)->Iterations(4)->UseRealTime()->Unit(benchmark::kSecond);

// Prints the figures side by side when the program ends, after every benchmark has run.
struct Summary {
    ~Summary() {
        if (!managerBurstMicros.empty() && !bareBurstMicros.empty()) {
            std::printf("\nOne frame dispatching a burst of %d received lines (median of %zu frames):\n",
                        BurstSize, managerBurstMicros.size());
            std::printf("  session manager, whole frame: %8.1f us (%.1f%% of a 16.7 ms frame), p99 %.1f us\n",
                        Median(managerBurstMicros), Median(managerBurstMicros) / (FrameBudget * 1e4),
                        Percentile(managerBurstMicros, 0.99));
            std::printf("  bare loop, same work:         %8.1f us, p99 %.1f us\n", Median(bareBurstMicros),
                        Percentile(bareBurstMicros, 0.99));
            std::printf("  ratio manager / bare: %.2f\n",
                        Median(managerBurstMicros) / Median(bareBurstMicros));
        }
        if (!managerLatencies.empty() && !bareLatencies.empty()) {
            std::printf(
                "\nArrival on the socket (reader thread) to the handler on the main thread, frames at 60 "
                "fps, %zu lines each:\n",
                managerLatencies.size());
            for (const auto& [name, values] : {std::pair{"session manager", &managerLatencies},
                                               std::pair{"bare 60 fps loop", &bareLatencies}}) {
                std::printf("  %-16s median %6.0f us, p90 %6.0f us, p99 %6.0f us, max %6.0f us\n", name,
                            Median(*values), Percentile(*values, 0.9), Percentile(*values, 0.99),
                            Percentile(*values, 1.0));
            }
            std::printf("  (a line that arrives at a random point of a frame waits on average half a frame, "
                        "8,333 us, and at most one, 16,667 us)\n");
        }
    }
} summary;

} // namespace
} // namespace bf

BENCHMARK_MAIN();
