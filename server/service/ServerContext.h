#pragma once

#include "server/config/ServerConfig.h"
#include "server/service/ProgramLog.h"
#include "server/store/Store.h"
#include "server/tls/LocalCertificates.h"

namespace bfs {

// What every service is built from: the configuration, the store and the certificate files. All
// outlive the services.
struct ServerContext {
    const ServerConfig& config;
    Store& store;
    const CertificateFiles& certificates;
    ProgramLog& log; // the program's log (standard output), shared by every thread
};

} // namespace bfs
