// Three game-server instances on one NATS bus and one PostgreSQL store: players spread over them
// meet whichever instance they are on, play to the result, and each result is stored once.
#include "server/cluster/ClusterFixture.h"

#include <cstdlib>
#include <sstream>

namespace bfs::test {
namespace {

// "result won 1000 1016 1000 984": the player's new points.
int NewPoints(const std::string& result) {
    std::istringstream in(result);
    std::string word, outcome;
    int old = 0, now = 0;
    in >> word >> outcome >> old >> now;
    return now;
}

class ClusterPlay : public ClusterFixture {};

TEST_F(ClusterPlay, PlayersSpreadOverThreeInstancesAllMeetPlayToTheResultAndEachResultIsStoredOnce) {
    StartNats();
    for (std::size_t i = 0; i < 3; ++i) {
        StartInstance(i);
    }
    // BRINEFLEET_CLUSTER_PLAYERS=100 runs the whole load by hand.
    const char* wanted = std::getenv("BRINEFLEET_CLUSTER_PLAYERS");
    const int count = wanted ? std::atoi(wanted) : 18;
    std::vector<std::unique_ptr<Pilot>> pilots;
    std::vector<Pilot*> all;
    for (int i = 0; i < count; ++i) {
        pilots.push_back(NewPilot("P", static_cast<std::size_t>(i % 3)));
        all.push_back(pilots.back().get());
    }
    // They start searching one after another, round the instances, so that most find their partner
    // on another instance; no bots wait to take anyone.
    const auto started = std::chrono::steady_clock::now();
    for (auto* pilot : all) {
        pilot->Search();
        StepAll(
            all, [] { return false; }, 0.2);
    }
    const bool everyoneFinished = StepAll(
        all,
        [&] {
            for (auto* pilot : all) {
                if (pilot->Result().empty()) {
                    return false;
                }
            }
            return true;
        },
        60);
    std::string events;
    for (auto* pilot : all) {
        if (pilot->Result().empty()) {
            events += pilot->Events() + "\n";
        }
    }
    ASSERT_TRUE(everyoneFinished) << events << Logs();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    int won = 0;
    for (auto* pilot : all) {
        EXPECT_FALSE(pilot->Disconnected()) << pilot->Events();
        won += pilot->Result().starts_with("result won") ? 1 : 0;
        EXPECT_EQ(StoredPoints(*pilot), NewPoints(pilot->Result())) << pilot->Events();
        EXPECT_EQ(StoredMatches(*pilot), 1u) << pilot->Events();
    }
    EXPECT_EQ(won, count / 2);
    // Most matches spanned two instances: their hosts say so.
    std::size_t crossed = 0;
    for (const auto& instance : instances_) {
        const auto output = instance->Output();
        for (auto at = output.find("hosted here with a seat on"); at != std::string::npos;
             at = output.find("hosted here with a seat on", at + 1)) {
            ++crossed;
        }
    }
    EXPECT_GT(crossed, 0u) << Logs();
    std::cout << count << " players, " << crossed << " of " << count / 2
              << " matches across instances, all over in " << seconds << " s\n";
}

} // namespace
} // namespace bfs::test
