/*
 * Ranks dotted version strings by their parts as numbers, so 2.10 comes after 2.9, where plain
 * text order would put it before.
 */
#include "server/game/ClientVersion.h"

#include <charconv>

namespace bfs {

namespace {

// The next dot-separated part of the version as a number, consuming it.
long long NextPart(std::string_view& rest) {
    const auto dot = rest.find('.');
    const auto part = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    long long value = 0;
    const auto [ptr, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Only a part that is a number to its last character counts: "7b", "-1" and an overflowing
    // number all give 0.
    return error == std::errc() && ptr == part.data() + part.size() && value >= 0 ? value : 0;
}

} // namespace

int ClientVersion::Compare(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        const long long left = NextPart(a);
        const long long right = NextPart(b);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

} // namespace bfs
