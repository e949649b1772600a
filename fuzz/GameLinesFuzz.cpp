// libFuzzer target: the game server's handling of what clients send, without the network. The
// input drives three connections: chunks of bytes cut into lines as the server cuts them (with its
// length limit), closes, and steps of the game clock. The coordinator must never crash, every line
// it sends must be one well-formed UTF-8 line, and once every connection is gone and the reconnect
// window has passed nothing of a match, a held seat, a queue or an open challenge may be left. Ann
// and Bo list each other as friends, so challenges and friend pairing run too.
#include "common/LineSplitter.h"
#include "common/Utf8.h"
#include "server/game/GameCoordinator.h"
#include "server/matchsupport/MemoryPlayerStore.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

namespace {

constexpr std::size_t Connections = 3;
constexpr std::size_t MaxLine = 4096;

class CheckingTransport : public bfs::GameCoordinator::Transport {
public:
    void Send(bfs::GameCoordinator::ConnectionId, std::string_view line) override {
        if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos ||
            line.size() > 2 * MaxLine || !bf::Utf8::IsValid(line)) {
            std::abort();
        }
    }
    void Close(bfs::GameCoordinator::ConnectionId connection) override { closing.insert(connection); }
    std::set<bfs::GameCoordinator::ConnectionId> closing;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A store of each input's own: one kept for the whole run would hold every match recorded, and
    // its points would make an input's outcome depend on the inputs before it.
    bfs::test::MemoryPlayerStore store;
    store.Add({1, "ann@example.test", "Ann", 2, 1090, false}, "S1");
    store.Add({2, "bo@example.test", "Bo R", 4, 1100, false}, "S2");
    store.Add({3, "", "Bot 1", 6, 1000, true}, "S3");
    store.AddFriend(1, 2);
    store.AddFriend(2, 1);
    store.AddFriend(1, 3);
    CheckingTransport transport;
    bfs::GameCoordinator::Options options;
    options.minimumVersion = "2.0";
    options.reconnectWindow = std::chrono::seconds(30);
    bfs::GameCoordinator coordinator(options, store, transport, {});
    bfs::GameTime now{0};
    std::array<std::optional<bf::LineSplitter>, Connections> open;
    for (std::size_t c = 0; c < Connections; ++c) {
        open[c].emplace(MaxLine);
        coordinator.Opened(c + 1, now);
    }
    const auto close = [&](std::size_t c) {
        if (open[c]) {
            open[c].reset();
            coordinator.Closed(c + 1, now);
        }
    };

    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t op = data[at++];
        const std::size_t c = (op >> 4) % Connections;
        switch (op & 0x0F) {
        case 0: // the clock moves on, up to a little over a minute
            now += bfs::GameTime(at < size ? data[at++] * 300 : 1000);
            coordinator.Advance(now);
            break;
        case 1:
            close(c);
            break;
        default: { // bytes from one client
            std::size_t length = 0;
            if (at < size) {
                length = data[at];
                ++at;
            }
            length = std::min(length, size - at);
            const std::string_view bytes(reinterpret_cast<const char*>(data + at), length);
            at += length;
            if (!open[c]) {
                break;
            }
            open[c]->Append(bytes);
            while (open[c]) {
                const auto line = open[c]->Next();
                if (!line) {
                    break;
                }
                coordinator.Received(c + 1, *line, now);
            }
            if (open[c] && open[c]->Overflowed()) {
                close(c);
            }
            break;
        }
        }
        // A connection the server closed is gone on its next turn, as the network would have it.
        for (const auto id : transport.closing) {
            close(static_cast<std::size_t>(id - 1));
        }
        transport.closing.clear();
    }
    for (std::size_t c = 0; c < Connections; ++c) {
        close(c);
    }
    // Seats of closed connections are held for the reconnect window; after it nothing is left.
    coordinator.Advance(now + options.reconnectWindow);
    if (coordinator.Connections() != 0 || coordinator.MatchesRunning() != 0 || coordinator.Queued() != 0 ||
        coordinator.SeatsHeld() != 0 || coordinator.ChallengesOpen() != 0) {
        std::abort();
    }
    return 0;
}
