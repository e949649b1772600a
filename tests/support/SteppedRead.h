#pragma once

#include "support/StepUntil.h"
#include "support/TlsTestServer.h"

#include <chrono>
#include <optional>
#include <string>

namespace bf::test {

// The next line the server's side of a connection receives, running frames while it waits: for
// lines the frame loop sends, as a search does once its connection, made on a worker thread,
// stands. Nothing when none came within the wall-clock time.
inline std::optional<std::string> ReadLineStepping(HeadlessEngine& engine, TlsTestServer::Connection& peer,
                                                   double wallSeconds = 5) {
    std::optional<std::string> line;
    StepUntil(
        engine,
        [&] {
            line = peer.ReadLine(std::chrono::milliseconds(1));
            return line.has_value();
        },
        wallSeconds);
    return line;
}

} // namespace bf::test
