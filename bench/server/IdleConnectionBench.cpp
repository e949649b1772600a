// Memory per idle TLS connection on both ports: 2,000 connections that finish the handshake and
// then send nothing are held by a second process (this program with --hold) against the account
// service and then against the game server, each in this process; the process's resident size
// with them beside its size before them (the baseline of the same run). Target: under 24 KiB per
// connection on either port.
//
//   build/release/server/IdleConnectionBench [connections]
#include "server/HeldConnections.h"
#include "server/account/AccountService.h"
#include "server/matchsupport/RunningGameServer.h"
#include "server/support/TempFolder.h"
#include "server/tls/LocalCertificates.h"

#include <malloc.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <thread>

namespace bfs {

double ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Holds `count` idle TLS connections against the port; prints the figure.
void Measure(const char* what, int port, int count) {
    // A few connections first, so that pools and the allocator's arenas are warm in the baseline.
    {
        bench::HeldConnections warm(port, {.idleTcp = 0, .idleTls = 20, .slowHeaders = 0});
        warm.WaitReady();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::malloc_trim(0);
    const double before = ResidentKiB();
    const double heapBefore = static_cast<double>(::mallinfo2().uordblks) / 1024.0;
    bench::HeldConnections held(port, {.idleTcp = 0, .idleTls = count, .slowHeaders = 0});
    if (!held.WaitReady()) {
        std::cout << what << ": the connections could not be opened" << std::endl;
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double after = ResidentKiB();
    const double heap = (static_cast<double>(::mallinfo2().uordblks) / 1024.0 - heapBefore) / count;
    // What the handshakes' passing peaks left in the allocator's free lists is given back first: the
    // figure is what the idle connections themselves hold.
    ::malloc_trim(0);
    const double trimmed = ResidentKiB();
    const double each = (trimmed - before) / count;
    std::cout << std::fixed << std::setprecision(1) << what << ": " << each
              << " KiB resident per idle TLS connection, " << heap << " KiB of heap in use (" << count
              << " held; process " << before / 1024 << " MiB before, " << after / 1024 << " MiB with them, "
              << trimmed / 1024 << " MiB after giving free memory back); target under 24 KiB: "
              << (each < 24 ? "met" : "missed") << std::endl;
}

int MeasureAccountService(int count) {
    TempFolder folder("bf-idle-bench");
    const auto certificates = LocalCertificates::Prepare({}, folder.Path().string());
    StoreSettings storeSettings;
    storeSettings.dataFolder = folder.Path().string();
    auto store = std::move(*OpenStore(storeSettings));
    AccountSettings settings;
    settings.port = 0;
    settings.certificateFile = certificates.certificateFile;
    settings.privateKeyFile = certificates.keyFile;
    settings.outboxFolder = (folder.Path() / "outbox").string();
    settings.keepAliveSeconds = 3600; // held for the measurement, not closed as idle
    AccountService service(*store, settings);
    service.Start();
    Measure("account service", service.Port(), count);
    return 0;
}

int MeasureGameServer(int count) {
    TempFolder folder("bf-idle-bench");
    const auto certificates = LocalCertificates::Prepare({}, folder.Path().string());
    test::RunningGameServer game([&](GameServer::Options& options) {
        options.certificateFile = certificates.certificateFile;
        options.privateKeyFile = certificates.keyFile;
        options.limits.handshakeTimeout = std::chrono::seconds(60);
    });
    Measure("game server", game.Port(), count);
    return 0;
}

} // namespace bfs

int main(int argc, char** argv) {
    if (bfs::bench::RunHolderIfAsked(argc, argv)) {
        return 0;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    // Each service is measured in a process of its own, so that neither inherits what the other's
    // handshakes left in the allocator.
    for (const bool game : {false, true}) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::exit(game ? bfs::MeasureGameServer(count) : bfs::MeasureAccountService(count));
        }
        ::waitpid(child, nullptr, 0);
    }
    return 0;
}
