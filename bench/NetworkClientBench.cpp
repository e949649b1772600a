// Streams 1,000,000 lines of 40 bytes from the loopback TLS test server through NetworkClient (reader
// thread, line splitting, the record of each line, OnServerCommandReceived) and through a bare
// OpenSSL loop that only reads and finds line ends, and times connect plus handshake. The client is
// run twice: with a handler that reads the command of each line, as every handler does to dispatch,
// and with one that also reads every field.
#include "net/NetworkClient.h"
#include "platform/headless/RecordingLog.h"
#include "support/TlsTestServer.h"

#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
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

std::vector<double> clientRates;
std::vector<double> clientFieldRates;
std::vector<double> bareRates;
std::vector<double> roundRatios; // client (command read) over bare, per round
std::vector<double> connectMicroseconds;

// Prints the medians and the ratio when the program ends, after every benchmark has run.
struct Summary {
    ~Summary() {
        if (bareRates.empty()) {
            return;
        }
        const double bare = Median(bareRates);
        std::printf(
            "\nMedians over %zu rounds of %d lines of 40 bytes (the three runs of a round back to back):\n",
            bareRates.size(), LineCount);
        std::printf("  NetworkClient, handler reads the command: %.0f lines/s\n", Median(clientRates));
        std::printf("  NetworkClient, handler reads every field: %.0f lines/s\n", Median(clientFieldRates));
        std::printf("  bare OpenSSL read and split:              %.0f lines/s\n", bare);
        std::printf("  ratio, command read: median of rounds %.2f, of medians %.2f (target at least 0.70)\n",
                    Median(roundRatios), Median(clientRates) / bare);
        std::printf("  ratio, every field read: %.2f\n", Median(clientFieldRates) / bare);
        std::printf("  connect + handshake on loopback: %.0f us (%zu connections)\n",
                    Median(connectMicroseconds), connectMicroseconds.size());
    }
} summary;

// Seconds for the whole stream through NetworkClient: readFields also reads every field of each
// line, beyond the command every handler reads to dispatch.
double ClientRun(bool readFields) {
    bf::RecordingLog log;
    std::mutex mutex;
    std::condition_variable done;
    int received = 0; // touched by the reader thread only, until it reaches the count
    bool finished = false;
    auto client = std::make_unique<bf::NetworkClient>(Server().ClientOptions(), log);
    client->OnServerCommandReceived.Subscribe([&](bf::NetworkClient&, const bf::NetworkEventArgsBase& e) {
        benchmark::DoNotOptimize(e.Command().data());
        if (readFields) {
            benchmark::DoNotOptimize(e.arguments().data());
        }
        if (++received == LineCount) {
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
    return elapsed.count();
}

// The same stream read by the plainest client OpenSSL allows: blocking socket, SSL_read of 16 KiB,
// memchr for the line ends. Returns the seconds taken, or a negative value on failure.
double BareRun(SSL_CTX* context) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(Server().Port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) != 1) {
        SSL_free(ssl);
        ::close(fd);
        return -1;
    }
    auto peer = Server().NextConnection();
    std::string stream = Stream();

    const auto start = Clock::now();
    peer->Send(std::move(stream));
    std::vector<char> buffer(16 * 1024);
    std::string partial;
    int lines = 0;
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
            ++lines;
            at = lf + 1;
        }
        partial.append(at, end);
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    SSL_free(ssl);
    ::close(fd);
    return lines == LineCount ? elapsed.count() : -1;
}

// Each round streams through the bare loop, the client reading commands and the client reading
// every field, one after the other, so that the ratio compares runs made under the same load on this
// shared machine. The iteration time is the client's, reading commands.
void BM_ReaderRounds(benchmark::State& state) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    for (auto _ : state) {
        const double bare = BareRun(context);
        if (bare <= 0) {
            state.SkipWithError("the bare loop could not read the stream");
            break;
        }
        const double client = ClientRun(false);
        const double clientFields = ClientRun(true);
        bareRates.push_back(LineCount / bare);
        clientRates.push_back(LineCount / client);
        clientFieldRates.push_back(LineCount / clientFields);
        roundRatios.push_back(bare / client);
        state.SetIterationTime(client);
    }
    SSL_CTX_free(context);
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(LineCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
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

BENCHMARK(BM_ReaderRounds)->Iterations(7)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ConnectAndHandshake)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
