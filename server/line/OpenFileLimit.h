#pragma once

#include <cstddef>
#include <cstdint>

namespace bfs {

// The process's limit on open files, which bounds how many connections it can hold: a login's
// default soft limit (often 1,024) lies far below what the game server is meant to carry.
class OpenFileLimit {
public:
    struct Raised {
        std::uint64_t before = 0; // the soft limit at start
        std::uint64_t now = 0;    // the soft limit in force after raising it
    };

    // Raises the soft limit to the hard one (which needs no privilege); answers both soft limits.
    static Raised RaiseToHard();
    // The soft limit in force.
    static std::uint64_t Current();
    // How many game connections fit under `limit` open files, at most `wanted`: a fixed reserve
    // is kept for the store, listeners and files, and a quarter of the rest for the account
    // service, so the game server alone never runs the process out of descriptors.
    static std::size_t GameConnections(std::uint64_t limit, std::size_t wanted);
};

} // namespace bfs
