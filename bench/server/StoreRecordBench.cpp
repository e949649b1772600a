// What one durable PostgreSQL node here takes of the store's own match writes: match records of 69
// shots (the GameServerBench match) written with Store::RecordMatch (points held under a row lock,
// the pair count, both points, the match row and one row per shot, one transaction), from 1, 4 and
// 16 threads at once; the same records without their shot rows (what writing the shots as one
// compact value of the match row would leave); beside the same node's floor: a bare one-row INSERT
// committed per transaction from as many threads. The node is a throw-away cluster with PostgreSQL's default
// durability (fsync and synchronous_commit on), reached over its Unix socket.
//
//   build/release/server/StoreRecordBench [seconds per run]
#include "server/store/Store.h"
#include "server/support/TempFolder.h"

#include <pqxx/pqxx>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace bfs {
namespace {

using Clock = std::chrono::steady_clock;

std::string PostgresBin() {
    std::string newest;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql")) {
        if (std::filesystem::exists(entry.path() / "bin" / "initdb")) {
            newest = std::max(newest, (entry.path() / "bin").string());
        }
    }
    return newest;
}

// A cluster with the default durability in `folder`, as "nobody" when run as root.
class DurableNode {
public:
    explicit DurableNode(const std::filesystem::path& folder) : folder_(folder) {
        const std::string as = geteuid() == 0 ? "runuser -u nobody -- " : "";
        if (geteuid() == 0) {
            Run("chown nobody: " + folder.string());
        }
        const auto bin = PostgresBin();
        Run(as + bin + "/initdb -D " + (folder / "data").string() +
            " -A trust -U brinefleet -E UTF8 --locale=C >" + (folder / "init.log").string() + " 2>&1");
        Run(as + bin + "/pg_ctl -D " + (folder / "data").string() + " -l " +
            (folder / "server.log").string() + " -w -o \"-k " + folder.string() +
            " -p 5999 -c listen_addresses='' -c max_connections=64\" start >>" +
            (folder / "init.log").string() + " 2>&1");
        stop_ = as + bin + "/pg_ctl -D " + (folder / "data").string() + " -m fast -w stop >/dev/null 2>&1";
    }
    ~DurableNode() { std::system(stop_.c_str()); }
    std::string ConnectionString() const {
        return "host=" + folder_.string() + " port=5999 user=brinefleet dbname=postgres";
    }

private:
    static void Run(const std::string& command) {
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            std::exit(1);
        }
    }
    std::filesystem::path folder_;
    std::string stop_;
};

// Runs `work(thread, i)` from `threads` threads for `seconds`; answers the calls per second.
template <typename Work> double PerSecond(int threads, double seconds, Work work) {
    std::atomic<long> done{0};
    const auto until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const auto started = Clock::now();
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            for (long i = 0; Clock::now() < until; ++i) {
                work(t, i);
                ++done;
            }
        });
    }
    for (auto& thread : running) {
        thread.join();
    }
    return static_cast<double>(done) / std::chrono::duration<double>(Clock::now() - started).count();
}

MatchRecord Match(AccountId a, AccountId b, StoreTime now, int shots) {
    MatchRecord record;
    record.players = {a, b};
    record.fleets = {"2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True",
                     "2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True"};
    for (int shot = 0; shot < shots; ++shot) {
        record.shots.push_back({shot % 2, shot % 10, shot / 10, shot % 3 == 0, false, false,
                                std::chrono::milliseconds(shot * 4000)});
    }
    record.result = "sunk";
    record.winner = 0;
    record.started = now - std::chrono::minutes(5);
    record.ended = now;
    return record;
}

} // namespace
} // namespace bfs

int main(int argc, char** argv) {
    using namespace bfs;
    const double seconds = argc >= 2 ? std::stod(argv[1]) : 5.0;
    TempFolder folder("bf-store-bench");
    DurableNode node(folder.Path());
    auto opened = OpenStore({node.ConnectionString(), folder.Path().string(), false, 16});
    if (!opened) {
        std::fprintf(stderr, "store: %s\n", opened.Detail().c_str());
        return 1;
    }
    auto& store = **opened;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // Two accounts per thread, so that threads do not wait on each other's row locks (as matches of
    // different players do not).
    std::vector<std::array<AccountId, 2>> pairs;
    for (int t = 0; t < 16; ++t) {
        std::array<AccountId, 2> pair{};
        for (int p = 0; p < 2; ++p) {
            const auto name = "p" + std::to_string(t) + "x" + std::to_string(p);
            pair[p] = store.CreateAccount({name + "@bench.test", name, "", 0, true, {}}, now)->id;
        }
        pairs.push_back(pair);
    }
    {
        pqxx::connection connection(node.ConnectionString());
        pqxx::nontransaction create(connection);
        create.exec("CREATE TABLE floor_rows (id BIGSERIAL PRIMARY KEY, value BIGINT NOT NULL)");
    }
    std::printf(
        "one durable PostgreSQL %s node (fsync on, synchronous_commit on), this machine, %.0f s a run\n",
        PostgresBin().c_str(), seconds);
    for (const int threads : {1, 4, 16}) {
        std::vector<std::unique_ptr<pqxx::connection>> connections;
        for (int t = 0; t < threads; ++t) {
            connections.push_back(std::make_unique<pqxx::connection>(node.ConnectionString()));
        }
        const double floor = PerSecond(threads, seconds, [&](int t, long i) {
            pqxx::work insert(*connections[t]);
            insert.exec_params("INSERT INTO floor_rows (value) VALUES ($1)", static_cast<long long>(i));
            insert.commit();
        });
        const auto recordsOf = [&](int shots) {
            return PerSecond(threads, seconds, [&](int t, long) {
                auto record = Match(pairs[t][0], pairs[t][1], now, shots);
                if (!store.RecordMatch(record)) {
                    std::fprintf(stderr, "a record failed\n");
                }
            });
        };
        const double records = recordsOf(69);
        const double withoutShots = recordsOf(0);
        std::printf(
            "  %2d threads: match records %6.0f/s (%6.0f rows/s: 72 rows, 75 statements each);  without "
            "the shot rows %6.0f/s;  baseline, one-row commits %6.0f/s\n",
            threads, records, records * 72, withoutShots, floor);
    }
    return 0;
}
