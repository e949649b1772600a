/*
 * Turns textual addresses and prefixes into byte networks and tests peers against them. Parse and
 * Contains both go through Read, so an entry and a peer get the same form before they are
 * compared. IPv4 sits in the first 4 of the 16 bytes, and the ipv6 flag keeps the two families
 * apart.
 */
#include "server/proxy/TrustedProxies.h"

#include <arpa/inet.h>

#include <charconv>

namespace bfs {

// Copies the view because inet_pton needs a terminated string. The prefix starts at the full
// width, so a bare address matches itself alone.
std::optional<TrustedProxies::Network> TrustedProxies::Read(std::string_view address) {
    Network network;
    const std::string text(address);
    if (inet_pton(AF_INET, text.c_str(), network.bytes.data()) == 1) {
        network.bits = 32;
        return network;
    }
    if (inet_pton(AF_INET6, text.c_str(), network.bytes.data()) != 1) {
        return std::nullopt;
    }
    // ::ffff:a.b.c.d is an IPv4 peer on a dual-stack socket.
    static constexpr unsigned char Mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // The width becomes 32 here, so a prefix on a mapped entry counts IPv4 bits: /24 is taken,
    // /120 is refused.
    if (std::equal(Mapped, Mapped + 12, network.bytes.begin())) {
        std::copy(network.bytes.begin() + 12, network.bytes.end(), network.bytes.begin());
        network.bits = 32;
        return network;
    }
    network.ipv6 = true;
    network.bits = 128;
    return network;
}

// One bad entry rejects the whole list; an empty list gives an object that contains no address.
std::optional<TrustedProxies> TrustedProxies::Parse(const std::vector<std::string>& entries) {
    TrustedProxies proxies;
    for (const auto& entry : entries) {
        const auto slash = entry.find('/');
        auto network = Read(std::string_view(entry).substr(0, slash));
        if (!network) {
            return std::nullopt;
        }
        if (slash != std::string::npos) {
            const auto digits = std::string_view(entry).substr(slash + 1);
            int bits = -1;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
            // Requires the digits to fill the rest of the entry, which refuses "/", "/8x" and, for
            // IPv4, "/33".
            if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || bits < 0 ||
                bits > network->bits) {
                return std::nullopt;
            }
            network->bits = bits;
        }
        proxies.networks_.push_back(*network);
    }
    return proxies;
}

bool TrustedProxies::Contains(std::string_view address) const {
    const auto peer = Read(address);
    if (!peer) {
        return false;
    }
    for (const auto& network : networks_) {
        if (network.ipv6 != peer->ipv6) {
            continue;
        }
        const int whole = network.bits / 8;
        const int rest = network.bits % 8;
        bool inside = std::equal(network.bytes.begin(), network.bytes.begin() + whole, peer->bytes.begin());
        // Skipping a zero rest also keeps the index inside the array for /128, where whole is 16.
        if (inside && rest != 0) {
            const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
            inside = (network.bytes[whole] & mask) == (peer->bytes[whole] & mask);
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

} // namespace bfs
