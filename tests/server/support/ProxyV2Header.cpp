/*
 * Assembles the header as raw bytes with explicit string lengths, because the NUL bytes inside the
 * literals would otherwise cut them short.
 */
#include "server/support/ProxyV2Header.h"

#include <cstdio>

namespace bfs::test {

std::string ProxyV2Header(const std::string& source) {
    std::string header("\x0D\x0A\x0D\x0A\x00\x0D\x0A\x51\x55\x49\x54\x0A", 12);
    if (source.empty()) {
        return header + std::string("\x20\x00\x00\x00", 4);
    }
    // The length 0x000C is 12: the eight address bytes pushed below and four bytes of ports.
    header += std::string("\x21\x11\x00\x0C", 4);
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(source.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    for (unsigned byte : {a, b, c, d, 127u, 0u, 0u, 1u}) {
        header.push_back(static_cast<char>(byte));
    }
    // Source port 51000, destination port 8443.
    return header + std::string("\xC7\x38\x20\xFB", 4);
}

} // namespace bfs::test
