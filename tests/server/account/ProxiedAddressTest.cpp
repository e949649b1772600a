// Behind a trusted TCP proxy each player keeps an address of their own: failed sign-ins from one
// player's address hold back that address, not a correct sign-in that the same proxy brings from
// another player.
#include "ServiceFixture.h"
#include "server/support/RawTlsClient.h"

#include <nlohmann/json.hpp>

namespace bfs::test {
namespace {

class ProxiedAddresses : public ServiceFixture {
protected:
    // A sign-in through the proxy (this machine, trusted) on behalf of `client`; the reply's JSON.
    nlohmann::json SignInVia(const std::string& client, const std::string& name,
                             const std::string& password) {
        std::string header("\x0D\x0A\x0D\x0A\x00\x0D\x0A\x51\x55\x49\x54\x0A\x21\x11\x00\x0C", 16);
        unsigned a = 0, b = 0, c = 0, d = 0;
        std::sscanf(client.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
        for (unsigned byte : {a, b, c, d, 127u, 0u, 0u, 1u, 0xC7u, 0x38u, 0x20u, 0xFBu}) {
            header.push_back(static_cast<char>(byte));
        }
        RawTlsClient connection(service->Port());
        if (!connection.SendPlain(header) || !connection.Handshake() ||
            !connection.Send(FormPost("/login.php", "email=" + name + "&password=" + password, false))) {
            return {};
        }
        const auto reply = connection.ReadReply();
        return reply ? nlohmann::json::parse(reply->substr(reply->find("\r\n\r\n") + 4), nullptr, false)
                     : nlohmann::json();
    }
};

TEST_F(ProxiedAddresses, FailedSignInsBackOffThePlayersAddressNotTheProxys) {
    settings.trustedProxies = {"127.0.0.1"};
    settings.addressBackoff.freeFailures = 3;
    StartService();
    RegisterAndSignIn("Kim", "kim@example.com", "right password");
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(SignInVia("203.0.113.7", "ghost" + std::to_string(i), "wrong").value("hasError", false));
    }
    const auto held = SignInVia("203.0.113.7", "kim", "right+password");
    EXPECT_NE(held.value("error", std::string()).find("Too many failed sign-ins"), std::string::npos) << held;
    const auto other = SignInVia("198.51.100.9", "kim", "right+password");
    EXPECT_FALSE(other.value("hasError", true)) << "another player behind the same proxy: " << other;
    bool logged = false;
    for (const auto& line : ServiceLog()) {
        logged = logged || line.find("POST /login.php from 198.51.100.9") != std::string::npos;
    }
    EXPECT_TRUE(logged) << "the log names the player's address";
}

} // namespace
} // namespace bfs::test
