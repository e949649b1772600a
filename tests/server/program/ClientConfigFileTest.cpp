#include "server/program/ClientConfigFile.h"

#include <gtest/gtest.h>

namespace bfs {
namespace {

// A server listening on every address is reached over loopback from its own machine; an IPv6 host
// stands in brackets inside the account address.
TEST(ClientConfigFile, HostAndAddressesFollowTheListenAddress) {
    struct Case {
        const char* listen;
        const char* host;
        const char* accountUrl;
        const char* certificateName = "";
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", "https://127.0.0.1:8443"},
        {"0.0.0.0", "127.0.0.1", "https://127.0.0.1:8443"},
        {"::", "127.0.0.1", "https://127.0.0.1:8443"},
        {"192.168.1.20", "192.168.1.20", "https://192.168.1.20:8443"},
        {"::1", "::1", "https://[::1]:8443"},
        // A LAN server on every interface with --cert-names: clients elsewhere use that name.
        {"0.0.0.0", "192.168.1.20", "https://192.168.1.20:8443", "192.168.1.20"},
        {"127.0.0.1", "127.0.0.1", "https://127.0.0.1:8443", "harbour.lan"},
    };
    for (const Case& c : cases) {
        const ClientConfigFile file{c.listen, 8085, 8443, "AB", "/data/tls/ca.pem", c.certificateName};
        const std::string text = file.Text();
        EXPECT_NE(text.find(std::string("server.host = ") + c.host + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("account.url = ") + c.accountUrl + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("registration.url = ") + c.accountUrl + "\n"), std::string::npos)
            << text;
    }
}

} // namespace
} // namespace bfs
