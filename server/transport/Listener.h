#pragma once

#include "server/line/Asio.h"

#include <string>

namespace bfs {

// Opens, binds (with SO_REUSEADDR) and listens on host:port with the listen backlog at the
// system's maximum, so that a burst of connections waits in the kernel rather than being refused;
// answers the first failure. Port 0 takes a port of the system's choosing.
boost::system::error_code Listen(tcp::acceptor& acceptor, const std::string& host, int port);

} // namespace bfs
