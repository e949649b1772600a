// The account service over loopback HTTPS with real Argon2id: sign-ins and registrations per
// second beside the bound that one hash's time and the hashes at once set, and the latency of the
// leaderboard and of a token sign-in with 100,000 accounts in the store, and the password-reset
// reply for an address with an account beside one without. Each path's latency is measured on one
// kept connection (as the game's client keeps it) and on a new connection per request (a TLS
// handshake each). Then a bystander's leaderboard request while 10,000 idle TCP connections and
// 1,000 TLS connections sending their heads one byte a second are held open by a second process
// (this program with --hold), beside the same request with no such load.
#include "server/HeldConnections.h"
#include "server/account/AccountService.h"
#include "server/crypto/Tokens.h"
#include "server/support/TempFolder.h"
#include "server/tls/LocalCertificates.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace bfs {
namespace {

// Starts one account service on a temporary store and drives it from clients on the same machine.
// The benchmarks that need the service reach it through Shared(), so accounts made by one are
// still in the store for the next, and each uses its own name prefix to stay clear of the others.
// Throughput comes from Rate(), which runs several client threads for a set time; latency comes
// from single requests timed one by one and reduced by Percentile(). Results are reported as
// counters, because an iteration's own time covers a whole batch of requests.
constexpr int Accounts = 100000;
// Given to the service as its setting and used again as the numerator of bound_per_s, so the two
// can't drift apart.
constexpr int ConcurrentHashes = 2;

struct Bench {
    TempFolder folder{"bf-account-bench"};
    CertificateFiles certificates = LocalCertificates::Prepare({}, folder.Path().string());
    std::unique_ptr<Store> store;
    std::unique_ptr<AccountService> service;

    Bench() {
        StoreSettings storeSettings;
        storeSettings.dataFolder = folder.Path().string();
        store = std::move(*OpenStore(storeSettings));
        AccountSettings settings;
        settings.port = 0;
        settings.certificateFile = certificates.certificateFile;
        settings.privateKeyFile = certificates.keyFile;
        settings.outboxFolder = (folder.Path() / "outbox").string();
        settings.concurrentHashes = ConcurrentHashes;
        settings.addressBackoff.freeFailures = 1 << 30;
        // Room for the held connections of the attack and the bystander.
        settings.maxConnections = 12000;
        service = std::make_unique<AccountService>(*store, settings);
        service->Start();
    }

    // A client that keeps its connection between requests (cpp-httplib closes it after each
    // request unless told otherwise).
    std::unique_ptr<httplib::SSLClient> Client(bool keepAlive = true) const {
        auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", service->Port());
        client->set_keep_alive(keepAlive);
        client->set_ca_cert_path(certificates.caFile.c_str());
        client->enable_server_certificate_verification(true);
        client->set_tcp_nodelay(true);
        return client;
    }
};

// Built on the first call and kept until the program ends. Call it before starting a clock, or the
// setup is timed too.
Bench& Shared() {
    static Bench bench;
    return bench;
}

// Takes the samples by value so that sorting leaves the caller's order alone, and rounds the index
// down: of 300 samples, 0.5 gives index 149 and 0.99 gives 296. There must be at least one sample,
// since size() - 1 wraps at zero.
double Percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * (samples.size() - 1))];
}

// Runs `request` from `threads` clients for `seconds`; answers requests per second.
double Rate(int threads, double seconds, const std::function<void(httplib::SSLClient&, int)>& request) {
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            auto client = Shared().Client();
            for (int i = 0; !stop; ++i) {
                // Numbers stay distinct across threads while each makes fewer than 1,000,000
                // requests: thread 3's sixth request gets 3000005.
                request(*client, t * 1000000 + i);
                ++done;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Workers look at stop only between requests, so those under way still finish and count. The
    // elapsed time is therefore read after the joins, not taken as `seconds`.
    stop = true;
    for (auto& worker : workers) {
        worker.join();
    }
    return done / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void OneHash(benchmark::State& state) {
    PasswordHasher hasher(PasswordHasher::Cost::Interactive(), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hasher.Hash("a password of a player"));
    }
}
BENCHMARK(OneHash)->Unit(benchmark::kMillisecond);

void RegistrationsAndSignIns(benchmark::State& state) {
    auto& bench = Shared();
    PasswordHasher hasher(PasswordHasher::Cost::Interactive(), 1);
    // One hash's time as the median of several, on this loaded machine, at the time of the run.
    std::vector<double> hashTimes;
    for (int i = 0; i < 7; ++i) {
        const auto started = std::chrono::steady_clock::now();
        hasher.Hash("timing one hash");
        hashTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    const double hashSeconds = Percentile(hashTimes, 0.5);
    for (auto _ : state) {
        const double registrations = Rate(4, 3.0, [](httplib::SSLClient& client, int i) {
            const auto name = "reg" + std::to_string(i);
            client.Post("/register.php", httplib::Params{{"email", name + "@example.com"},
                                                         {"password", "long enough"},
                                                         {"username", name}});
        });
        const double signIns = Rate(4, 3.0, [](httplib::SSLClient& client, int) {
            client.Post("/login.php", httplib::Params{{"email", "reg0"}, {"password", "long enough"}});
        });
        state.counters["registrations_per_s"] = registrations;
        state.counters["sign_ins_per_s"] = signIns;
        state.counters["sign_ins_of_bound"] = signIns / (ConcurrentHashes / hashSeconds);
    }
    state.counters["hash_ms"] = hashSeconds * 1000;
    state.counters["bound_per_s"] = ConcurrentHashes / hashSeconds;
    state.counters["cores"] = std::thread::hardware_concurrency();
    (void)bench;
}
BENCHMARK(RegistrationsAndSignIns)->Iterations(1)->Unit(benchmark::kSecond);

void LatencyWith100kAccounts(benchmark::State& state) {
    auto& bench = Shared();
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    AccountId last = 0;
    for (int i = 0; i < Accounts; ++i) {
        NewAccount account;
        account.username = "p" + std::to_string(i);
        account.email = account.username + "@example.com";
        account.activated = true;
        last = bench.store->CreateAccount(account, now)->id;
    }
    const auto signedIn = bench.store->FindAccount(last);
    auto client = bench.Client();
    std::vector<double> leaderboard;
    std::vector<double> tokenSignIn;
    std::vector<std::string> tokens;
    for (int i = 0; i < 300; ++i) {
        tokens.push_back(NewRandomToken());
        bench.store->CreateSession(
            SessionRecord{TokenDigest(tokens.back()), last, now, now + std::chrono::hours(1)});
    }
    const auto session = NewRandomToken();
    bench.store->CreateSession(SessionRecord{TokenDigest(session), last, now, now + std::chrono::hours(1)});
    std::vector<double> leaderboardNew;
    std::vector<double> tokenSignInNew;
    const auto timed = [](const std::function<void()>& request) {
        const auto started = std::chrono::steady_clock::now();
        request();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    for (auto _ : state) {
        for (int i = 0; i < 300; ++i) {
            leaderboard.push_back(timed([&] {
                client->Post("/leaderboard.php",
                             httplib::Params{{"email", signedIn->email}, {"session", session}});
            }));
            tokenSignIn.push_back(timed([&] {
                client->Post("/login_via_token.php", httplib::Params{{"token", tokens[i]}});
            }));
        }
        for (int i = 0; i < 300; ++i) {
            tokens[i] = NewRandomToken();
            bench.store->CreateSession(
                SessionRecord{TokenDigest(tokens[i]), last, now, now + std::chrono::hours(1)});
        }
        for (int i = 0; i < 300; ++i) {
            leaderboardNew.push_back(timed([&] {
                bench.Client(false)->Post("/leaderboard.php",
                                          httplib::Params{{"email", signedIn->email}, {"session", session}});
            }));
            tokenSignInNew.push_back(timed([&] {
                bench.Client(false)->Post("/login_via_token.php", httplib::Params{{"token", tokens[i]}});
            }));
        }
    }
    state.counters["leaderboard_median_ms"] = Percentile(leaderboard, 0.5);
    state.counters["leaderboard_p99_ms"] = Percentile(leaderboard, 0.99);
    state.counters["token_sign_in_median_ms"] = Percentile(tokenSignIn, 0.5);
    state.counters["token_sign_in_p99_ms"] = Percentile(tokenSignIn, 0.99);
    state.counters["leaderboard_handshake_median_ms"] = Percentile(leaderboardNew, 0.5);
    state.counters["leaderboard_handshake_p99_ms"] = Percentile(leaderboardNew, 0.99);
    state.counters["token_sign_in_handshake_median_ms"] = Percentile(tokenSignInNew, 0.5);
    state.counters["token_sign_in_handshake_p99_ms"] = Percentile(tokenSignInNew, 0.99);
}
BENCHMARK(LatencyWith100kAccounts)->Iterations(1)->Unit(benchmark::kSecond);

// The reset reply for an address with an account (whose token and mail are made after the reply)
// beside the reply for an unknown address, alternating, a fresh account each time so that every
// request of an account mails.
void ResetReplyLatency(benchmark::State& state) {
    constexpr int Requests = 300;
    auto& bench = Shared();
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    for (int i = 0; i < Requests; ++i) {
        NewAccount account;
        account.username = "reset" + std::to_string(i);
        account.email = account.username + "@example.com";
        account.activated = true;
        bench.store->CreateAccount(account, now);
    }
    auto client = bench.Client();
    std::vector<double> existing;
    std::vector<double> unknown;
    const auto timed = [&client](const std::string& email) {
        const auto started = std::chrono::steady_clock::now();
        client->Post("/request_reset_password.php", httplib::Params{{"email", email}});
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    for (auto _ : state) {
        // Alternating spreads any drift in machine load over both groups, so their medians and
        // tails can be compared directly.
        for (int i = 0; i < Requests; ++i) {
            existing.push_back(timed("reset" + std::to_string(i) + "@example.com"));
            unknown.push_back(timed("nobody" + std::to_string(i) + "@example.com"));
        }
    }
    state.counters["existing_median_ms"] = Percentile(existing, 0.5);
    state.counters["existing_p99_ms"] = Percentile(existing, 0.99);
    state.counters["unknown_median_ms"] = Percentile(unknown, 0.5);
    state.counters["unknown_p99_ms"] = Percentile(unknown, 0.99);
}
BENCHMARK(ResetReplyLatency)->Iterations(1)->Unit(benchmark::kSecond);

// A bystander's leaderboard requests, 300 on one kept connection and 300 on a new connection each,
// first with no other connection and then while the second process holds 10,000 idle and 1,000
// slow-header connections (each reconnected as soon as the service closes it at its deadline).
void BystanderBesideHeldConnections(benchmark::State& state) {
    constexpr int Requests = 300;
    auto& bench = Shared();
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    NewAccount account;
    account.username = "bystander";
    account.email = "bystander@example.com";
    account.activated = true;
    const auto id = bench.store->CreateAccount(account, now)->id;
    const auto session = NewRandomToken();
    bench.store->CreateSession(SessionRecord{TokenDigest(session), id, now, now + std::chrono::hours(1)});
    const httplib::Params fields{{"email", account.email}, {"session", session}};
    const auto measure = [&](const char* name) {
        std::vector<double> kept;
        std::vector<double> fresh;
        auto client = bench.Client();
        for (int i = 0; i < Requests; ++i) {
            auto started = std::chrono::steady_clock::now();
            const auto reply = client->Post("/leaderboard.php", fields);
            kept.push_back(
                reply ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                            .count()
                      : 1e9);
            started = std::chrono::steady_clock::now();
            const auto freshReply = bench.Client(false)->Post("/leaderboard.php", fields);
            fresh.push_back(freshReply ? std::chrono::duration<double, std::milli>(
                                             std::chrono::steady_clock::now() - started)
                                             .count()
                                       : 1e9);
        }
        state.counters[std::string(name) + "_kept_median_ms"] = Percentile(kept, 0.5);
        state.counters[std::string(name) + "_kept_p99_ms"] = Percentile(kept, 0.99);
        state.counters[std::string(name) + "_new_median_ms"] = Percentile(fresh, 0.5);
        state.counters[std::string(name) + "_new_p99_ms"] = Percentile(fresh, 0.99);
    };
    for (auto _ : state) {
        measure("baseline");
        bfs::bench::HeldConnections held(bench.service->Port(),
                                         {.idleTcp = 10000, .idleTls = 0, .slowHeaders = 1000});
        if (!held.WaitReady()) {
            state.SkipWithError("the held connections could not be opened");
            return;
        }
        // Past the first deadlines, so that the held connections are being closed and reopened.
        std::this_thread::sleep_for(std::chrono::seconds(11));
        state.counters["held_connections"] = static_cast<double>(bench.service->Connections());
        measure("attacked");
    }
}
BENCHMARK(BystanderBesideHeldConnections)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace bfs

int main(int argc, char** argv) {
    if (bfs::bench::RunHolderIfAsked(argc, argv)) {
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
