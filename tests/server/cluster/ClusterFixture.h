#pragma once

#include "server/matchsupport/HeadlessSeat.h"
#include "server/store/Store.h"
#include "server/support/ChildProcess.h"
#include "server/support/PostgresCluster.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bfs::test {

// One player of a cluster test: the client's own session manager (HeadlessSeat) signed in to one
// instance, playing by itself once told to search: it places the same legal fleet as everyone and
// shoots that fleet's cells in order, so the first shooter wins after 14 shots.
class Pilot {
public:
    Pilot(std::string name, std::int64_t account, std::unique_ptr<HeadlessSeat> seat)
        : name(std::move(name)), account(account), seat(std::move(seat)) {}

    void Search();
    // One frame, and the moves the events so far call for.
    void Step();
    // Stops playing by itself (a test that wants a match to stay in a phase).
    bool autopilot = true;
    // The least wall time between two shots of its own (a test that wants matches to last).
    std::chrono::milliseconds pace{0};

    // Of the latest search's match.
    bool Found() const { return Has("found"); }
    bool Placed() const { return Has("placed"); }
    bool Shooting() const { return Has("starts"); }
    int ShotsFired() const { return shots_; }
    // A shot of its own whose result has not come yet.
    bool AwaitingShot() const { return awaiting_; }
    // "result won 1000 1016 1000 984" once the match is over, else empty.
    std::string Result() const;
    bool Disconnected() const { return seat->Has("disconnect"); }
    std::string Events() const;

    std::string name;
    std::int64_t account;
    std::unique_ptr<HeadlessSeat> seat;

private:
    // Whether an event of the latest search starts with `prefix`.
    bool Has(std::string_view prefix) const;
    bool MyTurn() const;

    std::size_t searchedAt_ = 0; // events before the latest search
    int shots_ = 0;
    std::size_t resumeApplied_ = 0; // events up to the last resume taken into account
    bool placed_ = false;
    bool awaiting_ = false;
    std::chrono::steady_clock::time_point lastShot_{};
};

// Real processes: a throw-away PostgreSQL database, nats-server (one node, or a cluster of three),
// and several brinefleet-server instances on them with --nats, started and killed by the tests.
class ClusterFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts `nodes` NATS servers (routed as one cluster when more than one).
    void StartNats(int nodes = 1);
    void StartNatsNode(int node);
    void KillNatsNode(int node);
    // Starts instance `index` (again, after a kill); waits until it serves.
    void StartInstance(std::size_t index, const std::vector<std::string>& extra = {});
    void KillInstance(std::size_t index);
    // The instance whose log holds the text, or -1.
    int InstanceLogging(const std::string& text) const;

    // A new account (1000 points) signed in on instance `index`.
    std::unique_ptr<Pilot> NewPilot(const std::string& name, std::size_t index);
    // Steps every pilot until the condition holds; false after `seconds` of wall time.
    bool StepAll(const std::vector<Pilot*>& pilots, const std::function<bool()>& condition,
                 double seconds = 20);
    // The points stored for the pilot's account, and how many matches it has on record.
    int StoredPoints(const Pilot& pilot);
    std::size_t StoredMatches(const Pilot& pilot);
    std::string Logs() const;

    std::string natsUrls_;
    std::vector<int> natsPorts_;
    std::vector<int> natsRoutePorts_;
    std::vector<std::unique_ptr<ChildProcess>> nats_;
    std::vector<std::unique_ptr<ServerProcess>> instances_;
    std::vector<int> gamePorts_;
    std::string thumbprint_;
    // The instances' --reconnect-seconds: 0, a lost seat loses at once, unless a test holds seats.
    std::string reconnectSeconds_ = "0";

private:
    std::string storeString_;
    std::unique_ptr<Store> store_;
    TempFolder data_{"brinefleet-cluster"};
    int accounts_ = 0;
};

} // namespace bfs::test
