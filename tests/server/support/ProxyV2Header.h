#pragma once

#include <string>

namespace bfs::test {

// The PROXY protocol v2 header a proxy sends before a connection's first byte: PROXY over TCP/IPv4
// from `source` (dotted IPv4) to 127.0.0.1, or the LOCAL header of a health check when `source` is
// empty.
std::string ProxyV2Header(const std::string& source);

} // namespace bfs::test
