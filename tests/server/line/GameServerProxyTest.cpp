// The game port behind a TCP proxy: a PROXY v2 header from a trusted proxy names the player, whose
// address the log then shows, and the line protocol runs as ever after it; the same header from
// an untrusted peer, or a malformed one, ends the connection before TLS.
#include "server/matchsupport/RunningGameServer.h"
#include "server/support/RawTlsClient.h"

#include <gtest/gtest.h>

namespace bfs::test {
namespace {

using namespace std::chrono_literals;

std::string ProxiedFrom203_0_113_7(bool malformed = false) {
    std::string header("\x0D\x0A\x0D\x0A\x00\x0D\x0A\x51\x55\x49\x54\x0A\x21\x11\x00\x0C", 16);
    header += std::string("\xCB\x00\x71\x07\x7F\x00\x00\x01\xC7\x38\x1F\x95", 12);
    if (malformed) {
        header[13] = '\x12'; // UDP
    }
    return header;
}

TEST(GameServerProxy, TrustedHeadersNameThePlayerOthersAreClosed) {
    struct Case {
        const char* what;
        const char* trusted;
        bool malformed;
        bool served;
    };
    const Case cases[] = {
        {"trusted", "127.0.0.1/32", false, true},
        {"untrusted", "192.0.2.0/24", false, false},
        {"malformed", "127.0.0.1", true, false},
    };
    for (const auto& c : cases) {
        RunningGameServer server([&](GameServer::Options& options) {
            options.trustedProxies = *TrustedProxies::Parse({c.trusted});
        });
        TestAccounts::AddTo(server.store);
        RawTlsClient player(server.Port());
        ASSERT_TRUE(player.SendPlain(ProxiedFrom203_0_113_7(c.malformed))) << c.what;
        if (!c.served) {
            EXPECT_FALSE(player.Handshake(2s)) << c.what;
            EXPECT_TRUE(player.WaitClosed(2s)) << c.what;
            continue;
        }
        ASSERT_TRUE(player.Handshake()) << c.what;
        ASSERT_TRUE(player.Send(std::string("AUTH ") + TestAccounts::AnnEmail + " " +
                                TestAccounts::AnnSession + " 2.0.1 Linux\nFIND_MATCH\n"));
        EXPECT_TRUE(server.Eventually([](GameServer& game) { return game.Coordinator().Queued() == 1; }))
            << "signed in and searching behind the proxy";
        EXPECT_TRUE(server.Logged("from 203.0.113.7")) << c.what;
    }
}

} // namespace
} // namespace bfs::test
