/*
 * Raises the process's soft descriptor limit and works out how many game connections a given limit
 * allows.
 */
#include "server/line/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace bfs {

namespace {
constexpr std::uint64_t Reserved = 128;
constexpr std::size_t FewestConnections = 16;
} // namespace

OpenFileLimit::Raised OpenFileLimit::RaiseToHard() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return {};
    }
    // Both fields start at the current soft limit, so a refused setrlimit reports no change.
    Raised raised{limit.rlim_cur, limit.rlim_cur};
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0) {
            raised.now = limit.rlim_cur;
        }
    }
    return raised;
}

std::uint64_t OpenFileLimit::Current() {
    rlimit limit{};
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
}

std::size_t OpenFileLimit::GameConnections(std::uint64_t limit, std::size_t wanted) {
    if (limit == RLIM_INFINITY) {
        return wanted;
    }
    // A limit of 1024 gives (1024 - 128) * 3 / 4 = 672; at 128 or below the unsigned subtraction
    // is skipped, as it could wrap.
    const std::uint64_t usable = limit > Reserved ? (limit - Reserved) * 3 / 4 : 0;
    // The floor is itself capped at wanted, because std::clamp needs a lower bound no higher than
    // the upper one.
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::min<std::uint64_t>(usable, wanted)),
                                   std::min(FewestConnections, wanted), wanted);
}

} // namespace bfs
