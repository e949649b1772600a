#pragma once

#include <string_view>

namespace bfs {

// Version strings of the client: numbers separated by dots ("2.7.1"). A part that is not a number
// counts as 0, and missing parts count as 0, so "2.7" equals "2.7.0".
class ClientVersion {
public:
    // Negative, zero or positive as a is older than, equal to or newer than b.
    static int Compare(std::string_view a, std::string_view b);
};

} // namespace bfs
