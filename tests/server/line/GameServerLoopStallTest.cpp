#include "server/matchsupport/RunningGameServer.h"
#include "server/support/TlsLineClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* Fleet = "PLACE_SHIPS 2 0 0 True 3 0 1 True 4 0 2 True 5 0 3 True";

// Ann and Bo in a running match over their own TLS lines, their fleets on the
// top four rows, so that shots at the six rows below never end it.
class BystanderMatch {
public:
    explicit BystanderMatch(RunningGameServer& game) : ann_(game.Port()), bo_(game.Port()) {
        ann_.Send(std::string("AUTH ") + TestAccounts::AnnEmail + " " + TestAccounts::AnnSession +
                  " 2.0.1 ios");
        bo_.Send(std::string("AUTH ") + TestAccounts::BoEmail + " " + TestAccounts::BoSession + " 2.0.1 ios");
        ann_.Send("FIND_MATCH");
        bo_.Send("FIND_MATCH");
        game.Eventually([](GameServer& server) { return server.Coordinator().Queued() == 2; });
        game.Advance(1s); // 144 points apart: the window widens first
        ready_ = ann_.ReadUntil("MATCH_FOUND") && bo_.ReadUntil("MATCH_FOUND");
        ann_.Send(Fleet);
        bo_.Send(Fleet);
        const auto annStarts = ann_.ReadUntil("SHOOTING_STARTS");
        ready_ = ready_ && annStarts && bo_.ReadUntil("SHOOTING_STARTS");
        annOnTurn_ = annStarts && *annStarts == "SHOOTING_STARTS YOU_FIRST";
    }

    bool Ready() const { return ready_; }

    // Fires the next shot for whoever is on turn and answers how long the result
    // took; nothing when it never came.
    std::optional<Clock::duration> Shoot() {
        auto& shooter = annOnTurn_ ? ann_ : bo_;
        auto& other = annOnTurn_ ? bo_ : ann_;
        const int cell = 40 + shots_++ / 2;
        const auto sent = Clock::now();
        shooter.Send("SHOOT " + std::to_string(cell % 10) + " " + std::to_string(cell / 10));
        if (!shooter.ReadUntil("MY_SHOT_RESULT", 10s)) {
            return std::nullopt;
        }
        const auto took = Clock::now() - sent;
        if (!other.ReadUntil("OPPONENT_SHOT_RESULT", 10s)) {
            return std::nullopt;
        }
        annOnTurn_ = !annOnTurn_;
        return took;
    }

private:
    TlsLineClient ann_;
    TlsLineClient bo_;
    bool ready_ = false;
    bool annOnTurn_ = false;
    int shots_ = 0;
};

// What the attacker managed: bytes written after the server dropped it, over
// how long, and whether the server ended the connection while it was still
// writing.
struct Attack {
    std::size_t bytes = 0;
    Clock::duration writing{};
    bool cutOff = false;
};

// A client the server drops at its first line keeps writing into the closing
// connection as fast as the socket takes it, for at most `limit`.
Attack FloodAfterDrop(int port, Clock::duration limit) {
    TlsLineClient attacker(port);
    Attack attack;
    attacker.Send("HELLO"); // not AUTH: the server closes the connection
    while (attacker.ReadLine(5s)) {
    }
    const std::vector<char> junk(256 * 1024, 'x');
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
        const auto sent = ::send(attacker.Socket(), junk.data(), junk.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            attack.cutOff = true;
            break;
        }
        attack.bytes += static_cast<std::size_t>(sent);
    }
    attack.writing = Clock::now() - start;
    return attack;
}

// A dropped client that never stops writing holds neither the loop nor its
// connection: the bystander's shots are answered throughout, and the connection
// ends at its linger limit.
TEST(GameServerLoopStall, AClientWritingIntoItsClosingConnectionHoldsNeitherTheLoopNorTheConnection) {
    RunningGameServer game([](GameServer::Options& options) { options.limits.lingerTimeout = 500ms; });
    TestAccounts::AddTo(game.store);
    BystanderMatch match(game);
    ASSERT_TRUE(match.Ready());

    std::atomic<bool> attacking = true;
    Attack attack;
    std::thread attacker([&] {
        attack = FloodAfterDrop(game.Port(), 4s);
        attacking = false;
    });
    Clock::duration longest{};
    int shots = 0;
    // Shots every 100 ms for as long as the attack lasts (and one after it).
    for (bool last = false; !last; ++shots) {
        last = !attacking;
        const auto took = match.Shoot();
        ASSERT_TRUE(took) << "shot " << shots << " was never answered";
        longest = std::max(longest, *took);
        std::this_thread::sleep_for(100ms);
    }
    attacker.join();

    const auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    const double seconds = std::chrono::duration<double>(attack.writing).count();
    std::cout << "bystander: " << shots << " shots, longest wait " << ms(longest)
              << " ms; attack: " << attack.bytes / 1e6 << " MB in " << ms(attack.writing) << " ms ("
              << (seconds > 0 ? attack.bytes / 1e6 / seconds : 0) << " MB/s), "
              << (attack.cutOff ? "cut off by the server" : "never cut off") << "\n";
    EXPECT_TRUE(attack.cutOff) << "the closing connection outlived its linger limit";
    EXPECT_LT(attack.writing, 2s);
    EXPECT_LT(longest, 1s) << "the loop was held";
}

// CPU time the whole process used so far.
Clock::duration ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Takes every descriptor the process may still open under a low soft limit, and
// gives them back.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // A low soft limit, so that using it up costs little.
        const int highest = ::dup(0);
        ::close(highest);
        rlimit low = saved_;
        low.rlim_cur = static_cast<rlim_t>(highest + 64);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
            taken_.push_back(fd);
        }
    }
    ~DescriptorsUsedUp() {
        for (const int fd : taken_) {
            ::close(fd);
        }
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

// A connection the server cannot accept for want of descriptors waits in the
// backlog: the loop pauses accepting instead of spinning on it, and accepts
// once a descriptor is free again.
TEST(GameServerLoopStall, OutOfDescriptorsTheServerPausesAcceptingInsteadOfSpinning) {
    RunningGameServer game([](GameServer::Options& options) { options.limits.handshakeTimeout = 200ms; });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(game.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Clock::duration busy{};
    Clock::duration wall{};
    // The sanitizers check a type the first time they see it, and that check needs descriptors:
    // the calls made below while none are left are made once before.
    ASSERT_TRUE(game.Eventually([&](GameServer&) { return !game.Logged("accepting paused"); }));
    {
        // Nothing in here may need a descriptor (not even the sanitizers' reports).
        DescriptorsUsedUp used;
        // The kernel completes the connection into the backlog; the server's accept
        // has no descriptor.
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_TRUE(game.Eventually([&](GameServer&) { return game.Logged("accepting paused"); }));
        const auto cpuBefore = ProcessCpu();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(300ms); // the measured stretch: only the server's loop may run
        busy = ProcessCpu() - cpuBefore;
        wall = Clock::now() - wallBefore;
    }
    // With descriptors free again the waiting connection is accepted: without a handshake the
    // server ends it after its limit.
    timeval limit{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char byte = 0;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0) << "the server accepted and ended the connection";
    ::close(client);
    std::cout << "out of descriptors: " << std::chrono::duration_cast<std::chrono::milliseconds>(busy).count()
              << " ms of CPU in " << std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()
              << " ms\n";
    EXPECT_LT(busy, 100ms) << "the loop spun on the failing accept";
    EXPECT_TRUE(game.Eventually([&](GameServer&) { return game.Logged("no TLS handshake in time"); }));
}

} // namespace
} // namespace bfs::test
