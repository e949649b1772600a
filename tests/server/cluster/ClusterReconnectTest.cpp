// A player whose connection went with its instance signs in again on another instance and takes
// its seat back, in a match hosted by a third, through the relay.
#include "server/cluster/ClusterFixture.h"

#include "platform/Configuration.h"

namespace bfs::test {
namespace {

class ClusterReconnect : public ClusterFixture {};

TEST_F(ClusterReconnect, APlayerWhoseInstanceDiedTakesItsSeatBackOnAnotherInstance) {
    reconnectSeconds_ = "30";
    StartNats();
    for (std::size_t i = 0; i < 3; ++i) {
        StartInstance(i);
    }
    auto host = NewPilot("Host", 0);
    auto moving = NewPilot("Moving", 1);
    host->Search();
    StepAll(
        {host.get(), moving.get()}, [] { return false; }, 0.4);
    moving->Search();
    ASSERT_TRUE(
        StepAll({host.get(), moving.get()}, [&] { return host->ShotsFired() + moving->ShotsFired() >= 6; }))
        << host->Events() << "\n"
        << moving->Events() << Logs();
    host->autopilot = moving->autopilot = false;
    ASSERT_TRUE(StepAll({host.get(), moving.get()},
                        [&] { return !host->AwaitingShot() && !moving->AwaitingShot(); }));

    // The instance holding the moving player's connection dies; its client reconnects, by itself,
    // to another instance (as a balancer would send it).
    KillInstance(1);
    moving->seat->engine.platform.configuration.Set(bf::Configuration::ServerPort,
                                                    std::to_string(gamePorts_[2]));
    ASSERT_TRUE(StepAll({host.get(), moving.get()}, [&] { return moving->seat->Has("resumed"); }))
        << moving->Events() << Logs();
    EXPECT_FALSE(moving->Disconnected()) << moving->Events();
    host->autopilot = moving->autopilot = true;
    ASSERT_TRUE(StepAll({host.get(), moving.get()},
                        [&] { return !host->Result().empty() && !moving->Result().empty(); }))
        << host->Events() << "\n"
        << moving->Events() << Logs();
    EXPECT_NE(host->Result().starts_with("result won"), moving->Result().starts_with("result won"));
    EXPECT_EQ(StoredMatches(*host), 1u);
    EXPECT_EQ(StoredMatches(*moving), 1u);
    EXPECT_NE(instances_[0]->Output().find("a held seat taken back through"), std::string::npos);
}

} // namespace
} // namespace bfs::test
