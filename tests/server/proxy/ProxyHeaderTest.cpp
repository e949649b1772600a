// The PROXY v2 header as HAProxy sends it (28 bytes for IPv4, 52 for IPv6, 16 for a health check's
// LOCAL), cut short, bent out of shape or absent; and which peers count as trusted proxies.
#include "server/proxy/ProxyHeader.h"
#include "server/proxy/TrustedProxies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bfs {
namespace {

using Bytes = std::vector<unsigned char>;

// The twelve bytes a version 2 header must begin with. The half-signature case uses the first six,
// which leave the parser waiting for more, while input that differs early on, such as version 1's
// text, is answered as NotProxy.
const Bytes Signature = {0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};

// Appends the body's length in two bytes, high byte first, so it always agrees with the body
// given. Signature, two code bytes and length make 16 bytes, and the twelve of Ipv4Body bring the
// header to 28. A 400-byte body is written as 0x01 0x90.
Bytes Header(unsigned char versionCommand, unsigned char family, const Bytes& body) {
    Bytes bytes = Signature;
    bytes.push_back(versionCommand);
    bytes.push_back(family);
    bytes.push_back(static_cast<unsigned char>(body.size() >> 8));
    bytes.push_back(static_cast<unsigned char>(body.size() & 0xFF));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// 203.0.113.7:51000 to 10.0.0.1:8443.
const Bytes Ipv4Body = {203, 0, 113, 7, 10, 0, 0, 1, 0xC7, 0x38, 0x20, 0xFB};

// A case must match in status, length and address together. Input that is unfinished or refused
// reports length 0 and no address, so a caller cannot skip bytes of a header that was not
// accepted.
TEST(ProxyHeader, ReadsWhatAProxySendsAndRefusesTheRest) {
    // Two 16-byte addresses come first, then two 2-byte ports, 36 bytes in all. Bytes 0 to 15 are
    // therefore the source address the case expects, and bytes 32 and 33 its port, 0x01BB or 443.
    Bytes ipv6Body(36, 0);
    ipv6Body[0] = 0x20;
    ipv6Body[1] = 0x01;
    ipv6Body[2] = 0x0d;
    ipv6Body[3] = 0xb8;
    ipv6Body[15] = 0x01;
    ipv6Body[32] = 0x01;
    ipv6Body[33] = 0xBB;
    Bytes withTls = Header(0x21, 0x11, Ipv4Body);
    withTls.push_back(0x16); // the ClientHello that follows is not part of the header
    const Bytes whole = Header(0x21, 0x11, Ipv4Body);
    // The extension lengthens the body from 12 to 16 bytes, so the expected length is 32: it has
    // to be counted although its content is ignored, or its bytes would be taken for the start of
    // TLS.
    Bytes tlvs = Ipv4Body;
    tlvs.insert(tlvs.end(), {0x04, 0x00, 0x01, 0x00}); // an extension the server does not use
    struct Case {
        const char* what;
        Bytes bytes;
        ProxyHeader::Status status;
        std::size_t length;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"IPv4", Header(0x21, 0x11, Ipv4Body), ProxyHeader::Status::Proxied, 28, "203.0.113.7"},
        {"IPv4 with TLS after it", withTls, ProxyHeader::Status::Proxied, 28, "203.0.113.7"},
        {"IPv4 with an extension", Header(0x21, 0x11, tlvs), ProxyHeader::Status::Proxied, 32, "203.0.113.7"},
        {"IPv6", Header(0x21, 0x21, ipv6Body), ProxyHeader::Status::Proxied, 52, "2001:db8::1"},
        {"LOCAL of a health check", Header(0x20, 0x00, {}), ProxyHeader::Status::Local, 16, ""},
        {"half a signature", Bytes(Signature.begin(), Signature.begin() + 6), ProxyHeader::Status::NeedMore,
         0, ""},
        {"addresses still to come", Bytes(whole.begin(), whole.begin() + 20), ProxyHeader::Status::NeedMore,
         0, ""},
        {"a TLS ClientHello", {0x16, 0x03, 0x01, 0x02, 0x00}, ProxyHeader::Status::NotProxy, 0, ""},
        {"version 1's text", Bytes{'P', 'R', 'O', 'X', 'Y', ' '}, ProxyHeader::Status::NotProxy, 0, ""},
        {"version 3", Header(0x31, 0x11, Ipv4Body), ProxyHeader::Status::Malformed, 0, ""},
        {"an unknown command", Header(0x22, 0x11, Ipv4Body), ProxyHeader::Status::Malformed, 0, ""},
        {"UDP", Header(0x21, 0x12, Ipv4Body), ProxyHeader::Status::Malformed, 0, ""},
        {"IPv4 too short for its addresses",
         Header(0x21, 0x11, Bytes(Ipv4Body.begin(), Ipv4Body.begin() + 8)), ProxyHeader::Status::Malformed, 0,
         ""},
        {"longer than the server takes", Header(0x21, 0x11, Bytes(400, 0)), ProxyHeader::Status::Malformed, 0,
         ""},
    };
    for (const auto& c : cases) {
        const auto result = ProxyHeader::Parse(c.bytes);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.length, c.length) << c.what;
        EXPECT_EQ(result.sourceAddress, c.address) << c.what;
    }
    // The port also travels high byte first: 0xC7 * 256 + 0x38 = 51000.
    EXPECT_EQ(ProxyHeader::Parse(Header(0x21, 0x11, Ipv4Body)).sourcePort, 51000);
}

TEST(TrustedProxies, MatchAddressesAndNetworksOfEitherFamily) {
    const auto proxies =
        TrustedProxies::Parse({"10.0.0.0/8", "192.168.1.7", "2001:db8::/32", "172.16.0.0/12"});
    ASSERT_TRUE(proxies);
    const std::vector<std::pair<const char*, bool>> peers = {
        {"10.200.3.4", true},      {"11.0.0.1", false},       {"192.168.1.7", true},
        {"192.168.1.8", false},    {"::ffff:10.1.2.3", true}, {"2001:db8:5::1", true},
        {"2001:db9::1", false},    {"172.31.255.255", true},  {"172.32.0.0", false},
        {"not an address", false},
    };
    for (const auto& [peer, trusted] : peers) {
        EXPECT_EQ(proxies->Contains(peer), trusted) << peer;
    }
    // Entries are parsed one at a time so that a good one cannot hide a bad one. Refused are
    // prefixes wider than the family (33 bits, 129 bits), an empty prefix, characters after it, a
    // short address and a host name.
    for (const char* bad :
         {"10.0.0.0/33", "10.0.0.0/", "10.0.0/8", "proxy.example", "::1/129", "10.0.0.1/8x"}) {
        EXPECT_FALSE(TrustedProxies::Parse({bad})) << bad;
    }
}

} // namespace
} // namespace bfs
