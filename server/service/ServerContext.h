#pragma once

#include "server/config/ServerConfig.h"
#include "server/service/ProgramLog.h"
#include "server/store/Store.h"
#include "server/tls/LocalCertificates.h"

#include <chrono>
#include <functional>

namespace bfs {

// The wall clock that sessions are judged by; tests move it.
using WallClock = std::function<StoreTime()>;

// The system's wall clock, to the second.
inline StoreTime SystemWallClock() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// What every service is built from: the configuration, the store and the certificate files. All
// outlive the services.
struct ServerContext {
    const ServerConfig& config;
    Store& store;
    const CertificateFiles& certificates;
    ProgramLog& log; // the program's log (standard output), shared by every thread
    WallClock clock = SystemWallClock;
};

} // namespace bfs
