// The sign-in back-off and the request budgets over both ledgers: this process's memory, and the
// PostgreSQL table that several instances share. The same cases run on both; time passing is the
// memory ledger's clock moved on, or the table's times moved back by as much.
#include "server/account/MemoryAttemptLedger.h"
#include "server/account/PostgresAttemptLedger.h"
#include "server/account/Refusal.h"
#include "server/account/RequestBudget.h"
#include "server/account/SignInBackoff.h"
#include "server/support/PostgresCluster.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bfs {
namespace {

using namespace std::chrono_literals;

// A ledger, a second one that another instance would hold over the same counts, and the clock.
struct Backend {
    std::shared_ptr<AttemptLedger> ledger;
    std::shared_ptr<AttemptLedger> otherInstance;
    AttemptLedger::Clock::time_point now = AttemptLedger::Clock::time_point{} + 1h;
    std::function<void(std::chrono::seconds)> passes;
};

class AttemptLedgers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "memory") {
            backend.ledger = backend.otherInstance = std::make_shared<MemoryAttemptLedger>();
            backend.passes = [this](std::chrono::seconds time) { backend.now += time; };
            return;
        }
        std::string whyNot;
        cluster = PostgresCluster::Shared(whyNot);
        if (cluster == nullptr) {
            GTEST_SKIP() << "PostgreSQL ledger tests skipped: " << whyNot;
        }
        connection = cluster->ConnectionString(cluster->CreateDatabase());
        backend.ledger = std::make_shared<PostgresAttemptLedger>(connection, nullptr);
        backend.otherInstance = std::make_shared<PostgresAttemptLedger>(connection, nullptr);
        backend.passes = [this](std::chrono::seconds time) {
            pqxx::connection database(connection);
            pqxx::nontransaction move(database);
            const auto by = std::to_string(time.count());
            move.exec_params(
                "UPDATE attempt_failures SET last_at = last_at - $1::BIGINT * INTERVAL '1 second', "
                "forget_at = forget_at - $1::BIGINT * INTERVAL '1 second'",
                by);
            move.exec_params(
                "UPDATE request_budgets SET refilled_at = refilled_at - $1::BIGINT * INTERVAL '1 "
                "second', full_at = full_at - $1::BIGINT * INTERVAL '1 second'",
                by);
        };
    }

    PostgresCluster* cluster = nullptr;
    std::string connection;
    Backend backend;
};

TEST_P(AttemptLedgers, FreeFailuresThenDoublingWaitsUpToTheCapThenForgottenAcrossInstances) {
    SignInBackoff first({3, 8s, 100s}, backend.ledger, "sign-in pair");
    SignInBackoff second({3, 8s, 100s}, backend.otherInstance, "sign-in pair");
    SignInBackoff otherKind({3, 8s, 100s}, backend.otherInstance, "password change");
    // Any text is a key, bound as a value.
    const std::string key = "account:1 from 203.0.113.9'); DROP TABLE attempt_failures; --";
    std::vector<long> waits;
    for (int failure = 1; failure <= 7; ++failure) {
        // Spread over both instances; each sees the other's failures.
        (failure % 2 ? first : second).Failed(key, backend.now);
        const auto wait = (failure % 2 ? second : first).WaitFor(key, backend.now);
        waits.push_back(wait ? wait->count() : 0);
    }
    EXPECT_EQ(waits, (std::vector<long>{0, 0, 0, 1, 2, 4, 8}));
    EXPECT_FALSE(otherKind.WaitFor(key, backend.now)) << "kinds are counted apart";
    EXPECT_FALSE(first.WaitFor("account:2", backend.now)) << "keys are counted apart";
    backend.passes(7s);
    EXPECT_EQ(second.WaitFor(key, backend.now), std::optional(1s));
    backend.passes(1s);
    EXPECT_FALSE(second.WaitFor(key, backend.now));
    backend.passes(192s);
    first.Failed(key, backend.now);
    EXPECT_FALSE(second.WaitFor(key, backend.now)) << "old failures forgotten: the count starts again";
    for (int failure = 0; failure < 5; ++failure) {
        first.Failed(key, backend.now);
    }
    EXPECT_TRUE(second.WaitFor(key, backend.now));
    second.Succeeded(key);
    EXPECT_FALSE(first.WaitFor(key, backend.now));
}

TEST_P(AttemptLedgers, ABudgetGivesItsBurstThenOnePerIntervalOnEveryInstance) {
    RequestBudget first({3, 10s}, backend.ledger, "device address");
    RequestBudget second({3, 10s}, backend.otherInstance, "device address");
    // Seconds passed before a request, the instance it reaches, and the wait it is told (0: taken).
    struct Step {
        int passes;
        RequestBudget* budget;
        long wait;
    };
    const std::vector<Step> steps = {
        {0, &first, 0},  {0, &second, 0}, {0, &first, 0},   {0, &second, 10}, {4, &first, 6},
        {6, &second, 0}, {0, &first, 10}, {25, &second, 0}, {0, &first, 0},   {0, &second, 5},
    };
    int index = 0;
    for (const auto& step : steps) {
        backend.passes(std::chrono::seconds(step.passes));
        const auto wait = step.budget->Take("198.51.100.7", backend.now);
        EXPECT_EQ(wait ? wait->count() : 0, step.wait) << "request " << index;
        ++index;
    }
    EXPECT_FALSE(first.Take("198.51.100.8", backend.now)) << "another key has its own budget";
}

TEST_P(AttemptLedgers, PurgeDeletesOnlyWhatHasExpired) {
    SignInBackoff backoff({0, 8s, 100s}, backend.ledger, "sign-in account");
    RequestBudget budget({1, 10s}, backend.ledger, "device identifier");
    backoff.Failed("old", backend.now);
    budget.Take("old", backend.now);
    backend.passes(100s);
    backoff.Failed("new", backend.now);
    budget.Take("new", backend.now);
    EXPECT_EQ(backend.ledger->Purge(backend.now), 2u);
    EXPECT_TRUE(backoff.WaitFor("new", backend.now));
    EXPECT_TRUE(budget.Take("new", backend.now)) << "the fresh bucket is still empty";
}

INSTANTIATE_TEST_SUITE_P(Both, AttemptLedgers, testing::Values("memory", "postgresql"));

// Failures of one key from many threads of two instances at once are each counted: the count is
// one upsert, not a read and a write that could interleave; each instance keeps to its few
// connections however many threads call it.
TEST(PostgresAttemptLedger, FailuresRacingOnOneKeyAreAllCountedAndAFailingTableRefuses) {
    std::string whyNot;
    auto* cluster = PostgresCluster::Shared(whyNot);
    if (cluster == nullptr) {
        GTEST_SKIP() << "PostgreSQL ledger tests skipped: " << whyNot;
    }
    const auto connection = cluster->ConnectionString(cluster->CreateDatabase());
    PostgresAttemptLedger instances[2] = {{connection, nullptr}, {connection, nullptr}};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 16; ++thread) {
        threads.emplace_back([&, thread] {
            for (int i = 0; i < 25; ++i) {
                instances[thread % 2].CountFailure("account:7", 900s, {});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(instances[0].FailuresOf("account:7", {})->count, 400);
    {
        // Eight threads on each ledger shared its four connections.
        pqxx::connection database(connection);
        pqxx::nontransaction count(database);
        EXPECT_LE(count
                      .exec("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                            "pid <> pg_backend_pid()")[0][0]
                      .as<int>(),
                  8);
    }

    // A table that cannot be used (here renamed away) refuses the request as the store refuses
    // when it cannot answer, and logs why; once it is back the counts are there.
    std::vector<std::string> log;
    PostgresAttemptLedger ledger(connection, [&](const std::string& line) { log.push_back(line); });
    ledger.CountFailure("account:8", 900s, {});
    const auto rename = [&](const char* from, const char* to) {
        pqxx::connection database(connection);
        pqxx::nontransaction alter(database);
        alter.exec(std::string("ALTER TABLE ") + from + " RENAME TO " + to);
    };
    rename("attempt_failures", "attempt_failures_away");
    try {
        ledger.CountFailure("account:8", 900s, {});
        ADD_FAILURE() << "counted without a table";
    } catch (const Refusal& refused) {
        EXPECT_STREQ(refused.what(), "The service is not available right now. Please try again later.");
    }
    EXPECT_EQ(log.size(), 1u);
    rename("attempt_failures_away", "attempt_failures");
    EXPECT_EQ(ledger.FailuresOf("account:8", {})->count, 1);
}

} // namespace
} // namespace bfs
