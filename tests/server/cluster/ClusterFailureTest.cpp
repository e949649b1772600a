// An instance killed (SIGKILL) in each phase of a match across two instances, as the match's host
// and as the instance that holds the other seat: the surviving player gets the usual outcome,
// nobody is left stuck, and the next search pairs.
#include "server/cluster/ClusterFixture.h"

#include <algorithm>

namespace bfs::test {
namespace {

enum class Phase { Found, Placement, Shooting };
enum class Victim { Host, RemoteSeat };

const char* Name(Phase phase) {
    return phase == Phase::Found ? "match found" : phase == Phase::Placement ? "placement" : "shooting";
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

class ClusterFailure : public ClusterFixture {
protected:
    void SetUp() override {
        ClusterFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        StartNats();
        for (std::size_t i = 0; i < 3; ++i) {
            StartInstance(i);
        }
    }

    // How many matches instance `index` says it hosts with a remote seat.
    std::size_t Hosted(std::size_t index) {
        return Count(instances_[index]->Output(), "hosted here with a seat on");
    }

    // The two search on instances 0 and 1, the first a little earlier (so it usually waited longer
    // and its instance hosts); they meet. Answers the instance that hosts the match.
    std::size_t Meet(Pilot& first, Pilot& second) {
        const std::size_t before[] = {Hosted(0), Hosted(1)};
        first.Search();
        // The first is offered to the cluster once it has waited 200 ms on its own instance.
        StepAll(
            {&first, &second}, [] { return false; }, 0.4);
        second.Search();
        EXPECT_TRUE(StepAll({&first, &second}, [&] { return first.Found() && second.Found(); }))
            << first.Events() << "\n"
            << second.Events() << Logs();
        // The host's log line may be read from its output a little after the players heard.
        EXPECT_TRUE(StepAll(
            {&first, &second}, [&] { return Hosted(0) + Hosted(1) == before[0] + before[1] + 1; }, 5))
            << "one of them hosts: " << Logs();
        return Hosted(0) > before[0] ? 0 : 1;
    }

    // A search by both that ends in a result, each on its own instance.
    void PlayAgain(Pilot& survivor, std::size_t otherInstance) {
        auto fresh = NewPilot("New", otherInstance);
        survivor.autopilot = true;
        survivor.Search();
        fresh->Search();
        EXPECT_TRUE(StepAll({&survivor, fresh.get()},
                            [&] { return !survivor.Result().empty() && !fresh->Result().empty(); }))
            << survivor.Events() << "\n"
            << fresh->Events() << Logs();
    }
};

TEST_F(ClusterFailure, AnInstanceKilledInEachPhaseEndsTheMatchAsTheProtocolAllowsAndTheNextSearchPairs) {
    for (const auto phase : {Phase::Found, Phase::Placement, Phase::Shooting}) {
        for (const auto victim : {Victim::Host, Victim::RemoteSeat}) {
            SCOPED_TRACE(std::string(Name(phase)) +
                         (victim == Victim::Host ? ", host killed" : ", remote seat killed"));
            auto first = NewPilot("First", 0);
            auto second = NewPilot("Second", 1);
            first->autopilot = second->autopilot = false;
            const auto hostIndex = Meet(*first, *second);
            if (HasFailure()) {
                return;
            }
            // The player on the hosting instance, and the one relayed by the other.
            auto& host = hostIndex == 0 ? first : second;
            auto& remote = hostIndex == 0 ? second : first;
            if (phase == Phase::Placement) {
                host->autopilot = true; // places at once; the other never does
                ASSERT_TRUE(StepAll({host.get(), remote.get()}, [&] { return host->Placed(); }));
                host->autopilot = false;
            } else if (phase == Phase::Shooting) {
                host->autopilot = remote->autopilot = true;
                ASSERT_TRUE(StepAll({host.get(), remote.get()},
                                    [&] { return host->ShotsFired() + remote->ShotsFired() >= 4; }))
                    << host->Events() << "\n"
                    << remote->Events();
                host->autopilot = remote->autopilot = false;
            }

            const std::size_t killed = victim == Victim::Host ? hostIndex : 1 - hostIndex;
            KillInstance(killed);
            if (victim == Victim::Host) {
                // The match was the dead host's: nothing is stored, and the player on the other
                // instance is taken back to the lobby by the client's lost-match path.
                ASSERT_TRUE(StepAll({remote.get()}, [&] { return remote->Disconnected(); }))
                    << remote->Events() << Logs();
                EXPECT_TRUE(remote->seat->Has("disconnect ?")) << "the client's lost-connection text";
                EXPECT_TRUE(remote->Result().empty()) << remote->Events();
                EXPECT_EQ(StoredMatches(*remote), 0u);
                EXPECT_EQ(StoredPoints(*remote), 1000);
                EXPECT_EQ(StoredPoints(*host), 1000);
                PlayAgain(*remote, 2);
            } else {
                // The seat's instance is gone: the player who stayed wins by the other's disconnect,
                // and the result is stored.
                ASSERT_TRUE(StepAll({host.get()}, [&] { return !host->Result().empty(); }))
                    << host->Events() << Logs();
                EXPECT_TRUE(host->Result().starts_with("result won 1000 1016")) << host->Events();
                EXPECT_EQ(StoredPoints(*host), 1016);
                EXPECT_EQ(StoredPoints(*remote), 984);
                EXPECT_EQ(StoredMatches(*host), 1u);
                PlayAgain(*host, 2);
            }
            StartInstance(killed);
        }
    }
}

TEST_F(ClusterFailure, SearchersOfAnInstanceKilledWhileSearchingAreNotPairedAndTheDecidersSuccessorPairs) {
    // A searcher's instance dies: the others meet each other, not the dead one's searcher.
    {
        auto gone = NewPilot("Gone", 0);
        gone->Search();
        StepAll(
            {gone.get()}, [] { return false; }, 0.4);
        KillInstance(0);
        auto first = NewPilot("First", 1);
        auto second = NewPilot("Second", 2);
        first->Search();
        second->Search();
        EXPECT_TRUE(StepAll({first.get(), second.get()},
                            [&] { return !first->Result().empty() && !second->Result().empty(); }))
            << first->Events() << "\n"
            << second->Events() << Logs();
        StartInstance(0);
    }
    // The pairing decider dies while one waits: its successor takes the lock and pairs.
    const int decider = InstanceLogging("this instance decides");
    ASSERT_GE(decider, 0) << Logs();
    const auto waiting = static_cast<std::size_t>((decider + 1) % 3);
    const auto later = static_cast<std::size_t>((decider + 2) % 3);
    auto first = NewPilot("First", waiting);
    first->Search();
    StepAll(
        {first.get()}, [] { return false; }, 0.4);
    KillInstance(static_cast<std::size_t>(decider));
    auto second = NewPilot("Second", later);
    second->Search();
    EXPECT_TRUE(StepAll({first.get(), second.get()},
                        [&] { return !first->Result().empty() && !second->Result().empty(); }))
        << first->Events() << "\n"
        << second->Events() << Logs();
    EXPECT_TRUE(first->Result().starts_with("result") && second->Result().starts_with("result"));
}

} // namespace
} // namespace bfs::test
