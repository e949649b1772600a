// Streams 1,000,000 lines of 40 bytes from the loopback TLS test server through NetworkClient (reader
// thread, line splitting, the record of each line, OnServerCommandReceived) and through a bare
// OpenSSL loop that only reads and finds line ends, and times connect plus handshake.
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
std::vector<double> bareRates;
std::vector<double> connectMicroseconds;

// Prints the medians and the ratio when the program ends, after every benchmark has run.
struct Summary {
    ~Summary() {
        const double client = Median(clientRates);
        const double bare = Median(bareRates);
        std::printf("\nMedians, %d lines of 40 bytes per run:\n", LineCount);
        std::printf("  NetworkClient reader and events: %.0f lines/s (%zu runs)\n", client,
                    clientRates.size());
        std::printf("  bare OpenSSL read and split:     %.0f lines/s (%zu runs)\n", bare, bareRates.size());
        if (bare > 0) {
            std::printf("  ratio: %.2f (target at least 0.70)\n", client / bare);
        }
        std::printf("  connect + handshake on loopback: %.0f us (%zu connections)\n",
                    Median(connectMicroseconds), connectMicroseconds.size());
    }
} summary;

void BM_NetworkClientReader(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        bf::RecordingLog log;
        std::mutex mutex;
        std::condition_variable done;
        int received = 0; // touched by the reader thread only, until it reaches the count
        bool finished = false;
        auto client = std::make_unique<bf::NetworkClient>(Server().ClientOptions(), log);
        client->OnServerCommandReceived.Subscribe([&](bf::NetworkClient&, const bf::NetworkEventArgsBase& e) {
            benchmark::DoNotOptimize(e.arguments.data());
            if (++received == LineCount) {
                std::lock_guard lock(mutex);
                finished = true;
                done.notify_all();
            }
        });
        auto peer = Server().NextConnection();
        std::string stream = Stream();
        state.ResumeTiming();

        const auto start = Clock::now();
        peer->Send(std::move(stream));
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return finished; });
        }
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        clientRates.push_back(LineCount / elapsed.count());

        state.PauseTiming();
        client.reset();
        peer.reset();
        state.ResumeTiming();
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(LineCount) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The same stream read by the plainest client OpenSSL allows: blocking socket, SSL_read of 16 KiB,
// memchr for the line ends.
void BM_BareOpenSslReadAndSplit(benchmark::State& state) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(Server().Port()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            state.SkipWithError("connect failed");
            break;
        }
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) != 1) {
            state.SkipWithError("handshake failed");
            break;
        }
        auto peer = Server().NextConnection();
        std::string stream = Stream();
        state.ResumeTiming();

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
        bareRates.push_back(lines / elapsed.count());

        state.PauseTiming();
        SSL_free(ssl);
        ::close(fd);
        peer.reset();
        state.ResumeTiming();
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

BENCHMARK(BM_NetworkClientReader)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareOpenSslReadAndSplit)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConnectAndHandshake)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
