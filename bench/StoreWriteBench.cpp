// How many match records a second the store takes with its own statements: SQLite as the server
// opens it in its data folder (WAL, synchronous=NORMAL) and a PostgreSQL node started here with its
// default durability (every commit flushed to disk), each written one match per transaction
// (the baseline) and 64 matches per transaction, as the game server's writer batches them under
// load. Each match is a realistic one: two fleets, 100 shots, between two of 2,000 accounts.
//
//   build/release/StoreWriteBench [--benchmark_filter=...]
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"
#include "server/support/PostgresCluster.h"
#include "server/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace bfs {
namespace {

// Times two stores at writing random match records and then compares their rates. Each registered
// benchmark calls WriteMatches, which gets a Prepared store from Sqlite or Postgres, builds
// records with RandomMatch outside the timed part and writes them singly or as a batch. Benchmarks
// on one store share its accounts and growing data, since the store is made at first use and kept
// until exit. Each run adds its totals to Rates under its name, and PrintSummary reads them once
// all the benchmarks have finished.
constexpr int Accounts = 2000;
// Both modes write this many matches per iteration, so their iteration times compare directly.
constexpr int MatchesPerIteration = 64;
constexpr int ShotsPerMatch = 100;

const StoreTime Now{std::chrono::seconds(1'800'000'000)};

// A store with its accounts, made once per process.
struct Prepared {
    std::unique_ptr<SqlStore> store;
    std::vector<AccountId> accounts;
    // Empty when preparation succeeded. A failure while adding accounts sets it although store is
    // already filled, so callers check both.
    std::string whyNot;
};

void AddAccounts(Prepared& prepared) {
    for (int i = 0; i < Accounts; ++i) {
        const std::string name = "player" + std::to_string(i);
        auto account = prepared.store->CreateAccount({name + "@bench.test", name, "hash", 0, true, {}}, Now);
        if (!account) {
            // Stops at the first failure, leaving the accounts list short; the reason left here
            // makes WriteMatches skip the benchmark.
            prepared.whyNot = "accounts: " + account.Detail();
            return;
        }
        prepared.accounts.push_back(account->id);
    }
}

Prepared& Sqlite() {
    // Declared before prepared because statics are destroyed in reverse order: the store goes
    // first, then the folder that holds its database file.
    static TempFolder folder("bf-store-bench");
    static Prepared prepared = [] {
        Prepared made;
        SqliteStore::Options options;
        options.path = (folder.Path() / "brinefleet.sqlite3").string();
        auto opened = SqliteStore::Open(options);
        if (!opened) {
            made.whyNot = opened.Detail();
            return made;
        }
        made.store = std::move(*opened);
        AddAccounts(made);
        return made;
    }();
    return prepared;
}

Prepared& Postgres() {
    // Outside the lambda so that the node outlives the preparation, and before prepared so that
    // the store is destroyed ahead of it. When four threads arrive together, one runs the
    // initialiser and the others wait for it.
    static std::unique_ptr<PostgresCluster> cluster;
    static Prepared prepared = [] {
        Prepared made;
        const auto binaries = PostgresCluster::FindBinaries();
        if (!binaries) {
            made.whyNot = "the PostgreSQL server binaries are not installed";
            return made;
        }
        cluster = std::make_unique<PostgresCluster>(*binaries, PostgresCluster::Durability::AsProduction);
        auto opened = PostgresStore::Open({cluster->ConnectionString(cluster->CreateDatabase()), 4});
        if (!opened) {
            made.whyNot = opened.Detail();
            return made;
        }
        made.store = std::move(*opened);
        AddAccounts(made);
        return made;
    }();
    return prepared;
}

// Needs at least two different accounts: with one, the loop that picks the second player would
// never end.
MatchRecord RandomMatch(const std::vector<AccountId>& accounts, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, accounts.size() - 1);
    MatchRecord match;
    match.players[0] = accounts[pick(random)];
    do {
        match.players[1] = accounts[pick(random)];
    } while (match.players[1] == match.players[0]);
    match.fleets = {"2 0 0 True 3 0 2 True 4 0 4 True 5 0 6 True",
                    "2 9 0 False 3 8 1 False 4 7 2 False 5 6 3 False"};
    match.result = "sunk";
    match.winner = static_cast<int>(random() % 2);
    match.started = Now;
    match.ended = Now + std::chrono::minutes(6);
    for (int i = 0; i < ShotsPerMatch; ++i) {
        // The first value alternates between 0 and 1, and the next two walk a grid of ten by ten,
        // so neither side repeats a cell: i = 47 gives 1, 3, 2. With 100 shots each side covers 50
        // cells; repeats would start above 200. The last shot falls at 99 * 3500 ms = 346.5 s,
        // inside the six minutes of the match.
        match.shots.push_back({i % 2, (i / 2) % 10, (i / 20) % 10, random() % 3 == 0, random() % 12 == 0,
                               random() % 40 == 0, std::chrono::milliseconds(i * 3500)});
    }
    return match;
}

// The rating rule handed to the store with each match. It ignores its second argument and keeps
// the sum unchanged: 1200 and 1200 become 1216 and 1184.
std::array<int, 2> Rated(const std::array<int, 2>& stored, int) {
    return {stored[0] + 16, stored[1] - 16};
}

// The rates of the last run of each benchmark, for the summary printed after the table: what every
// thread of the run wrote over the longest thread's time.
struct Rate {
    std::size_t written = 0;
    double seconds = 0;
    // Threads of the current run that have added their share; WriteMatches uses it to tell when a
    // run is complete.
    int threads = 0;
};
std::mutex ratesMutex;
std::map<std::string, Rate>& Rates() {
    static std::map<std::string, Rate> rates;
    return rates;
}

void WriteMatches(benchmark::State& state, const char* name, Prepared& (*open)(), bool batched) {
    Prepared& prepared = open();
    // A skipped benchmark returns before it touches Rates, so PrintSummary finds no entry and
    // leaves out its line.
    if (!prepared.store || !prepared.whyNot.empty()) {
        state.SkipWithError(prepared.whyNot.c_str());
        return;
    }
    // Seeded by thread index, so threads draw different matches while every run repeats the same
    // sequence.
    std::mt19937 random(7 + static_cast<unsigned>(state.thread_index()));
    std::size_t written = 0;
    std::size_t failed = 0;
    // Taken after open(), so making the store and its accounts is not counted.
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<MatchWrite> writes;
        for (int i = 0; i < MatchesPerIteration; ++i) {
            writes.push_back({RandomMatch(prepared.accounts, random), Rated});
        }
        state.ResumeTiming();
        if (batched) {
            prepared.store->RecordMatches(writes);
        } else {
            for (auto& write : writes) {
                // The tally below reads stored in both modes, so the single writes put their
                // result there too.
                write.stored = prepared.store->RecordMatch(write.record, write.rule);
            }
        }
        for (const auto& write : writes) {
            write.stored ? ++written : ++failed;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The library divides this by its own measured time, which leaves out the pauses, so it can
    // come out a little higher than the summary's rate.
    state.counters["matches_per_s"] =
        benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsRate);
    state.counters["failed"] = static_cast<double>(failed);
    // Includes the paused set-up of the records, a small share beside a disk commit.
    std::lock_guard lock(ratesMutex);
    auto& rate = Rates()[name];
    // The library may call a benchmark several times while it settles the iteration count. With
    // four threads, the first four calls add up, and the fifth finds threads at 4 and starts
    // afresh, so only the last run remains.
    if (rate.threads >= state.threads()) {
        rate = {}; // a new run of the same benchmark
    }
    rate.written += written;
    // Threads run side by side, so their times are not added: four threads writing 640 matches
    // each in 2 s make 2560 / 2 = 1280 per second.
    rate.seconds = std::max(rate.seconds, seconds);
    ++rate.threads;
}

void SqliteOnePerTransaction(benchmark::State& state) {
    // The name is the key in Rates and must match the one PrintSummary looks up.
    WriteMatches(state, "SqliteOnePerTransaction", Sqlite, false);
}
void SqliteBatched(benchmark::State& state) {
    WriteMatches(state, "SqliteBatched", Sqlite, true);
}
void PostgresOnePerTransaction(benchmark::State& state) {
    WriteMatches(state, "PostgresOnePerTransaction", Postgres, false);
}
void PostgresBatched(benchmark::State& state) {
    WriteMatches(state, "PostgresBatched", Postgres, true);
}

// Four servers' writers at once on the PostgreSQL node, each on its own connection.
void PostgresOnePerTransaction4(benchmark::State& state) {
    WriteMatches(state, "PostgresOnePerTransaction4", Postgres, false);
}
void PostgresBatched4(benchmark::State& state) {
    WriteMatches(state, "PostgresBatched4", Postgres, true);
}

// Real time, because a commit spends much of its time waiting, which the CPU time of this thread
// would miss.
BENCHMARK(SqliteOnePerTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(SqliteBatched)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PostgresOnePerTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PostgresBatched)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PostgresOnePerTransaction4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Threads(4);
BENCHMARK(PostgresBatched4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Threads(4);

void PrintSummary() {
    auto& rates = Rates();
    const auto perSecond = [&](const std::string& name) {
        const auto& rate = rates[name];
        return rate.seconds > 0 ? static_cast<double>(rate.written) / rate.seconds : 0.0;
    };
    const auto line = [&](const char* store, const std::string& one, const std::string& batched) {
        // Leaves out a pair when either benchmark was filtered out or skipped. It must come before
        // perSecond, whose lookup with [] would insert an empty entry.
        if (!rates.count(one) || !rates.count(batched)) {
            return;
        }
        std::printf("store write rate, %s: %.0f match records/s in batches of %d beside %.0f/s one per "
                    "transaction (x%.1f); %d shots each\n",
                    store, perSecond(batched), MatchesPerIteration, perSecond(one),
                    perSecond(batched) / perSecond(one), ShotsPerMatch);
    };
    line("SQLite (WAL, synchronous=NORMAL), one writer", "SqliteOnePerTransaction", "SqliteBatched");
    line("PostgreSQL 15 (fsync and synchronous_commit on), one writer", "PostgresOnePerTransaction",
         "PostgresBatched");
    line("PostgreSQL 15, four writers at once", "PostgresOnePerTransaction4", "PostgresBatched4");
}

} // namespace
} // namespace bfs

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bfs::PrintSummary();
    return 0;
}
