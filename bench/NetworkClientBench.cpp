// Streams 1,000,000 lines of 40 bytes from the loopback TLS test server through NetworkClient (reader
// thread, line splitting, the record of each line, OnServerCommandReceived) and through a bare
// OpenSSL loop that only reads and finds line ends, and times connect plus handshake. The client is
// run twice: with a handler that reads the command of each line, as every handler does to dispatch,
// and with one that also reads every field.
//
// The figure compared is the CPU time per line of the thread that reads (the client's reader
// thread, the bare loop's own thread), from its first line to its last: unlike wall time it leaves
// out the waits for the server and for a core on this shared machine. Each round runs the three
// readers in an order rotated from the round before, so none always runs first or last.
#include "net/NetworkClient.h"
#include "platform/headless/RecordingLog.h"
#include "support/TlsTestServer.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LineCount = 1'000'000;

// 40-byte lines of the kind a match carries most of.
const std::string& Stream() {
    static const std::string stream = [] {
        std::string text;
        text.reserve(std::size_t{LineCount} * 40);
        for (int i = 0; i < LineCount; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "OPPONENT_SHOT_RESULT True %d %d False 0 0\n", i % 10,
                          (i / 10) % 10);
            text += line;
        }
        return text;
    }();
    return stream;
}

bf::TlsTestServer& Server() {
    static bf::TlsTestServer server;
    return server;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// CPU time of the calling thread in nanoseconds.
double ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// What one reader spent on one stream.
struct Run {
    double wallSeconds = -1;    // from the send to the last line; negative on failure
    double cpuNanosPerLine = 0; // of the reading thread, from the first line to the last
};

std::vector<double> bareCpu;         // ns per line
std::vector<double> clientCpu;       // ns per line, handler reads the command
std::vector<double> clientFieldsCpu; // ns per line, handler reads every field
std::vector<double> cpuRatios;       // client (command) over bare, per round
std::vector<double> cpuFieldRatios;  // client (every field) over bare, per round
std::vector<double> bareRates;
std::vector<double> clientRates;
std::vector<double> connectMicroseconds;

// Prints the medians and the ratio when the program ends, after every benchmark has run.
struct Summary {
    ~Summary() {
        if (bareCpu.empty()) {
            return;
        }
        std::printf("\nMedians over %zu rotated rounds of %d lines of 40 bytes:\n", bareCpu.size(),
                    LineCount);
        std::printf("  CPU time per line of the reading thread:\n");
        std::printf("    bare OpenSSL read and split (baseline):   %6.1f ns\n", Median(bareCpu));
        std::printf("    NetworkClient, handler reads the command: %6.1f ns\n", Median(clientCpu));
        std::printf("    NetworkClient, handler reads every field: %6.1f ns\n", Median(clientFieldsCpu));
        std::printf("  THE RATIO: NetworkClient's CPU per line over the bare loop's, median of the rounds'\n"
                    "  ratios (1.00 = as cheap as the bare loop; above 1, dearer):\n");
        const auto spread = [](const std::vector<double>& values) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            return std::pair{*low, *high};
        };
        std::printf("    handler reads the command: %.2f (rounds from %.2f to %.2f)\n", Median(cpuRatios),
                    spread(cpuRatios).first, spread(cpuRatios).second);
        std::printf("    handler reads every field: %.2f (rounds from %.2f to %.2f)\n",
                    Median(cpuFieldRatios), spread(cpuFieldRatios).first, spread(cpuFieldRatios).second);
        std::printf("  For reference, wall-clock lines per second (server and scheduling included):\n");
        std::printf("    bare %.0f, NetworkClient (command) %.0f\n", Median(bareRates), Median(clientRates));
        std::printf("  connect + handshake on loopback: %.0f us (%zu connections)\n",
                    Median(connectMicroseconds), connectMicroseconds.size());
    }
} summary;

// The whole stream through NetworkClient: readFields also reads every field of each line, beyond
// the command every handler reads to dispatch.
Run ClientRun(bool readFields) {
    bf::RecordingLog log;
    std::mutex mutex;
    std::condition_variable done;
    int received = 0; // touched by the reader thread only, until it reaches the count
    double firstCpu = 0;
    double lastCpu = 0;
    bool finished = false;
    auto client = std::make_unique<bf::NetworkClient>(Server().ClientOptions(), log);
    client->OnServerCommandReceived.Subscribe([&](bf::NetworkClient&, const bf::NetworkEventArgsBase& e) {
        // The whole view, not only its start: a command cut inline is otherwise optimised away.
        const auto command = e.Command();
        benchmark::DoNotOptimize(command.data());
        benchmark::DoNotOptimize(command.size());
        if (readFields) {
            benchmark::DoNotOptimize(e.arguments().data());
        }
        if (++received == 1) {
            firstCpu = ThreadCpuNanoseconds();
        } else if (received == LineCount) {
            lastCpu = ThreadCpuNanoseconds();
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        }
    });
    auto peer = Server().NextConnection();
    std::string stream = Stream();

    const auto start = Clock::now();
    peer->Send(std::move(stream));
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return {elapsed.count(), (lastCpu - firstCpu) / (LineCount - 1)};
}

// The same stream read by the plainest client OpenSSL allows: blocking socket, SSL_read of 16 KiB,
// memchr for the line ends.
Run BareRun(SSL_CTX* context) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // As NetworkClient does, so that the handshake's last flight is not held back.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(Server().Port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) != 1) {
        SSL_free(ssl);
        ::close(fd);
        return {};
    }
    auto peer = Server().NextConnection();
    std::string stream = Stream();

    const auto start = Clock::now();
    peer->Send(std::move(stream));
    std::vector<char> buffer(16 * 1024);
    std::string partial;
    int lines = 0;
    double firstCpu = 0;
    while (lines < LineCount) {
        const int count = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()));
        if (count <= 0) {
            break;
        }
        const char* at = buffer.data();
        const char* end = at + count;
        while (const char* lf =
                   static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) {
            partial.append(at, lf);
            benchmark::DoNotOptimize(partial.data());
            partial.clear();
            if (++lines == 1) {
                firstCpu = ThreadCpuNanoseconds();
            }
            at = lf + 1;
        }
        partial.append(at, end);
    }
    const double lastCpu = ThreadCpuNanoseconds();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    SSL_free(ssl);
    ::close(fd);
    if (lines != LineCount) {
        return {};
    }
    return {elapsed.count(), (lastCpu - firstCpu) / (LineCount - 1)};
}

// Each round streams through the bare loop, the client reading commands and the client reading
// every field, in an order rotated by one each round, so that the ratio compares runs made under the
// same load on this shared machine. The iteration time is the client's wall time, reading commands.
void BM_ReaderRounds(benchmark::State& state) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    int round = 0;
    for (auto _ : state) {
        std::array<Run, 3> runs; // bare, client (command), client (every field)
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;
            runs[which] = which == 0 ? BareRun(context) : ClientRun(which == 2);
        }
        ++round;
        if (runs[0].wallSeconds <= 0) {
            state.SkipWithError("the bare loop could not read the stream");
            break;
        }
        bareCpu.push_back(runs[0].cpuNanosPerLine);
        clientCpu.push_back(runs[1].cpuNanosPerLine);
        clientFieldsCpu.push_back(runs[2].cpuNanosPerLine);
        cpuRatios.push_back(runs[1].cpuNanosPerLine / runs[0].cpuNanosPerLine);
        cpuFieldRatios.push_back(runs[2].cpuNanosPerLine / runs[0].cpuNanosPerLine);
        bareRates.push_back(LineCount / runs[0].wallSeconds);
        clientRates.push_back(LineCount / runs[1].wallSeconds);
        state.SetIterationTime(runs[1].wallSeconds);
    }
    SSL_CTX_free(context);
    state.counters["client_cpu_ns_per_line"] = Median(clientCpu);
    state.counters["bare_cpu_ns_per_line"] = Median(bareCpu);
    state.counters["cpu_ratio"] = Median(cpuRatios);
}

void BM_ConnectAndHandshake(benchmark::State& state) {
    bf::RecordingLog log;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto client = std::make_unique<bf::NetworkClient>(Server().ClientOptions(), log);
        const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
        connectMicroseconds.push_back(elapsed.count());
        state.PauseTiming();
        client.reset();
        Server().NextConnection();
        log.Clear();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ReaderRounds)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ConnectAndHandshake)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
