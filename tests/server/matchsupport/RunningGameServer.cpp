/*
 * Runs a real game server inside the test process so that tests can drive it over its port or by
 * direct calls. The constructor builds the server and reads its port before it starts the thread
 * that runs the event loop. After that, the test's thread reaches the server by posting work to
 * the loop and blocking until it has run, and the polling and time-stepping calls are built on
 * that. Log lines cross between the threads under their own mutex.
 */
#include "server/matchsupport/RunningGameServer.h"

#include "support/TlsTestServer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>

namespace bfs::test {

namespace {

// The tests' certificate and key as files, written once per process.
const std::filesystem::path& CertificateFolder() {
    // The static local is initialised once even with several threads calling. The process id in
    // the folder name keeps test programs running in parallel from overwriting each other's files.
    static const std::filesystem::path folder = [] {
        const auto& certificate = bf::TlsTestServer::TestCertificate();
        auto path = std::filesystem::temp_directory_path() / ("bf-game-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        // Each stream is a temporary, closed at the end of its statement, so both files are
        // complete before the path is handed out.
        std::ofstream(path / "cert.pem") << certificate.certificatePem;
        std::ofstream(path / "key.pem") << certificate.privateKeyPem;
        return path;
    }();
    return folder;
}

} // namespace

void TestAccounts::AddTo(MemoryPlayerStore& store) {
    store.Add({1, AnnEmail, "Ann", 2, 1090, false}, AnnSession);
    store.Add({2, BoEmail, "Bo Régis", 4, 1234, false}, BoSession);
}

RunningGameServer::RunningGameServer(const Tune& tune) {
    GameServer::Options options;
    options.bindAddress = "127.0.0.1";
    options.port = 0;
    options.certificateFile = (CertificateFolder() / "cert.pem").string();
    options.privateKeyFile = (CertificateFolder() / "key.pem").string();
    options.tickInterval = std::chrono::milliseconds(5);
    options.rules.minimumVersion = "2.0";
    options.rules.storeUrl = "https://store.example/brinefleet";
    // Runs after the defaults are set, so a test can override any of them, and before the server
    // is built from them.
    if (tune) {
        tune(options);
    }
    server_ = std::make_unique<GameServer>(loop, options, store, clock, [this](std::string_view line) {
        std::lock_guard lock(logMutex_);
        log_.emplace_back(line);
    });
    port_ = server_->Port();
    thread_ = std::thread([this] {
        // The guard keeps run() from returning while no work is pending; the thread ends when the
        // destructor stops the loop.
        auto work = asio::make_work_guard(loop);
        loop.run();
    });
}

RunningGameServer::~RunningGameServer() {
    // The order matters: Stop needs the loop still running, and the server is destroyed only after
    // the join, when no handler can still be using it.
    OnLoop([](GameServer& server) { server.Stop(); });
    loop.stop();
    thread_.join();
    server_.reset();
}

const std::string& RunningGameServer::Thumbprint() const {
    return bf::TlsTestServer::TestCertificate().thumbprint;
}

// Must not be called from the loop's own thread, which would wait for work that only it can run.
// Capturing by reference is sound because the caller stays blocked until the call is done.
void RunningGameServer::OnLoop(const std::function<void(GameServer&)>& call) {
    std::promise<void> done;
    asio::post(loop, [&] {
        call(*server_);
        done.set_value();
    });
    done.get_future().wait();
}

bool RunningGameServer::Eventually(const std::function<bool(GameServer&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        bool held = false;
        OnLoop([&](GameServer& server) { held = condition(server); });
        if (held) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void RunningGameServer::Advance(GameTime by) {
    // The clock moves first, so that each coordinator reads the new time.
    clock.Advance(by);
    OnLoop([this](GameServer& server) {
        server.OnEveryLoop([this](GameCoordinator& coordinator) { coordinator.Advance(clock.Now()); });
    });
}

std::vector<std::string> RunningGameServer::LogLines() {
    std::lock_guard lock(logMutex_);
    return log_;
}

bool RunningGameServer::Logged(std::string_view text) {
    for (const auto& line : LogLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace bfs::test
