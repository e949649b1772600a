// The bus itself: each node of a three-node NATS cluster killed and started again while matches
// across instances run; no player notices.
#include "server/cluster/ClusterFixture.h"

#include <algorithm>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

class ClusterBus : public ClusterFixture {};

TEST_F(ClusterBus, EachNatsNodeKilledAndRestartedDuringMatchesLosesNoMatchAndNoLine) {
    StartNats(3);
    for (std::size_t i = 0; i < 3; ++i) {
        StartInstance(i);
    }
    // Three matches, each across two instances (partners search one after another).
    std::vector<std::unique_ptr<Pilot>> pilots;
    std::vector<Pilot*> all;
    for (std::size_t i = 0; i < 6; ++i) {
        pilots.push_back(NewPilot("P", i % 3));
        all.push_back(pilots.back().get());
        all.back()->pace = 150ms;
    }
    for (auto* pilot : all) {
        pilot->Search();
        StepAll(
            all, [] { return false; }, 0.25);
    }
    ASSERT_TRUE(StepAll(all, [&] {
        return std::all_of(all.begin(), all.end(), [](Pilot* pilot) { return pilot->Shooting(); });
    })) << Logs();
    // Every instance is on one of the nodes: killing each in turn moves every instance at least once.
    for (int node = 0; node < 3; ++node) {
        KillNatsNode(node);
        StepAll(
            all, [] { return false; }, 0.3);
        StartNatsNode(node);
        StepAll(
            all, [] { return false; }, 0.2);
    }
    const bool finished = StepAll(
        all,
        [&] {
            return std::all_of(all.begin(), all.end(), [](Pilot* pilot) { return !pilot->Result().empty(); });
        },
        40);
    std::string events;
    for (auto* pilot : all) {
        events += pilot->Events() + "\n";
    }
    ASSERT_TRUE(finished) << events << Logs();
    int won = 0;
    for (auto* pilot : all) {
        EXPECT_FALSE(pilot->Disconnected()) << pilot->Events();
        if (pilot->Result().starts_with("result won")) {
            ++won;
            EXPECT_EQ(pilot->ShotsFired(), 14) << "won by sinking the fleet: " << pilot->Events();
        }
        EXPECT_EQ(StoredMatches(*pilot), 1u);
    }
    EXPECT_EQ(won, 3);
    bool crossed = false;
    for (const auto& instance : instances_) {
        EXPECT_NE(instance->Output().find("disconnected from the NATS bus"), std::string::npos)
            << "the instance was moved to another node";
        crossed = crossed || instance->Output().find("hosted here with a seat on") != std::string::npos;
    }
    EXPECT_TRUE(crossed) << "the matches ran through the relay";
}

} // namespace
} // namespace bfs::test
