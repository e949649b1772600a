#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bfs {

// The addresses whose connections may start with a PROXY header (--trusted-proxy ADDR[/BITS]):
// single addresses or networks, IPv4 or IPv6; an IPv4 peer seen as an IPv4-mapped IPv6 address is
// matched as IPv4.
class TrustedProxies {
public:
    // Reads "ADDR" or "ADDR/BITS" entries; nothing when one of them is not an address and prefix.
    static std::optional<TrustedProxies> Parse(const std::vector<std::string>& entries);

    // Whether the address (as text) lies in one of the entries.
    bool Contains(std::string_view address) const;
    bool Empty() const { return networks_.empty(); }

private:
    struct Network {
        bool ipv6 = false;
        std::array<unsigned char, 16> bytes{};
        int bits = 0;
    };
    static std::optional<Network> Read(std::string_view address);

    std::vector<Network> networks_;
};

} // namespace bfs
