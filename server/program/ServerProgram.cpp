#include "server/program/ServerProgram.h"

#include "server/accountservice/AccountProgramService.h"
#include "server/gameservice/GameService.h"
#include "server/line/OpenFileLimit.h"
#include "server/program/ClientConfigFile.h"
#include "server/program/GuestSession.h"
#include "server/store/PostgresStore.h"

#include <csignal>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace bfs {

namespace {

constexpr const char* Name = "brinefleet-server: ";

// SIGINT and SIGTERM are blocked in every thread (services start theirs after this) and taken by
// sigwait on the main thread, so no handler runs inside a service's code.
sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

} // namespace

ServerProgram::ServerProgram(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

ServerProgram::~ServerProgram() {
    StopServices();
}

int ServerProgram::Run(int argc, const char* const* argv) {
    if (auto exitCode = Configure(argc, argv)) {
        return *exitCode;
    }
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A peer that goes while a service writes to it is an error of that write, not the program's end.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();

    if (!PrepareDataFolder() || !OpenStore() || !PrepareCertificates() || !StartAccountService() ||
        !StartGameService() || !WriteGuestSession() || !WriteClientConfigFile()) {
        StopServices();
        return 1;
    }
    log_.Write(Name, "ready");
    WaitForStopSignal();
    log_.Write(Name, "stopping");
    StopServices();
    log_.Write(Name, "stopped");
    return 0;
}

std::optional<int> ServerProgram::Configure(int argc, const char* const* argv) {
    return options_.Parse(argc, argv, out_, err_);
}

// Every connection holds a descriptor, and a login's soft limit is often far below what the
// services are meant to carry; the hard limit is what the administrator allows.
void ServerProgram::RaiseOpenFileLimit() {
    const auto raised = OpenFileLimit::RaiseToHard();
    if (raised.now != raised.before) {
        out_ << Name << "open-file limit raised from " << raised.before << " to " << raised.now << std::endl;
    } else {
        out_ << Name << "open-file limit " << raised.now << std::endl;
    }
}

bool ServerProgram::PrepareDataFolder() {
    if (!options_.ConfigFile().empty()) {
        out_ << Name << "configuration " << options_.ConfigFile() << std::endl;
    }
    const std::filesystem::path folder = options_.Config().dataFolder;
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        // The folder holds the database and private keys: only its owner may look in.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    if (error || !std::filesystem::is_directory(folder, error)) {
        err_ << Name << "cannot use the data folder " << folder.string() << ": " << error.message()
             << std::endl;
        return false;
    }
    out_ << Name << "data folder " << folder.string() << std::endl;
    return true;
}

bool ServerProgram::OpenStore() {
    const ServerConfig& config = options_.Config();
    StoreSettings settings;
    settings.location = config.storage.location;
    settings.dataFolder = config.dataFolder;
    settings.sqliteFullSync = config.storage.sqliteFullSync;
    settings.connections = config.storage.connections;
    auto opened = bfs::OpenStore(settings);
    if (!opened) {
        err_ << Name << "cannot open the store: " << opened.Detail() << std::endl;
        return false;
    }
    store_ = std::move(*opened);
    // A connection string may hold a password, so it is never printed.
    if (PostgresStore::IsConnectionString(settings.location)) {
        out_ << Name << "store: PostgreSQL (the configured connection string)" << std::endl;
    } else {
        out_ << Name << "store: SQLite " << settings.dataFolder << "/brinefleet.sqlite3"
             << (settings.sqliteFullSync ? " (synchronous=FULL)" : "") << std::endl;
    }
    return true;
}

bool ServerProgram::PrepareCertificates() {
    const ServerConfig::Tls& tls = options_.Config().tls;
    try {
        certificates_ = LocalCertificates::Prepare({tls.certificateFile, tls.keyFile, tls.caFile},
                                                   options_.Config().dataFolder);
    } catch (const CertificateError& error) {
        err_ << Name << "certificates: " << error.what() << std::endl;
        return false;
    }
    out_ << Name << (certificates_.made ? "made " : "using ") << "certificate "
         << certificates_.certificateFile << std::endl;
    if (!certificates_.caFile.empty()) {
        out_ << Name << "CA certificate for clients (http.ca_bundle): " << certificates_.caFile << std::endl;
    }
    out_ << Name << "certificate thumbprint (server.thumbprint): " << certificates_.thumbprint << " (in "
         << certificates_.thumbprintFile << ")" << std::endl;
    return true;
}

template <typename Service> Service* ServerProgram::StartService(const char* what) {
    try {
        auto service = std::make_unique<Service>(Context());
        Service* started = service.get();
        services_.push_back(std::move(service));
        return started;
    } catch (const std::exception& error) {
        err_ << Name << what << ": " << error.what() << std::endl;
        return nullptr;
    }
}

// The account service (HTTPS, config.network.accountPort) starts here.
bool ServerProgram::StartAccountService() {
    const auto* service = StartService<AccountProgramService>("account service");
    if (service != nullptr) {
        accountPort_ = service->Port();
    }
    return service != nullptr;
}

// The game server (TLS line protocol, config.network.gamePort) starts here, after the account service.
bool ServerProgram::StartGameService() {
    const auto* service = StartService<GameService>("game server");
    if (service != nullptr) {
        gamePort_ = service->Port();
    }
    return service != nullptr;
}

// The guest's file comes before the client configuration, so a client that sees the configuration
// finds the guest's session too. The session string is never printed.
bool ServerProgram::WriteGuestSession() {
    const std::string& path = options_.Config().accounts.guestSessionFile;
    if (path.empty()) {
        return true;
    }
    if (const std::string problem = GuestSession::Write(*store_, options_.Config(), path); !problem.empty()) {
        err_ << Name << "guest session: " << problem << std::endl;
        return false;
    }
    log_.Write(Name, "guest session written to " + path);
    return true;
}

// Written after every service listens, so a client started once the file exists finds them.
bool ServerProgram::WriteClientConfigFile() {
    const ServerConfig& config = options_.Config();
    if (config.network.clientConfigFile.empty()) {
        return true;
    }
    const ClientConfigFile file{config.network.listenAddress, gamePort_, accountPort_,
                                certificates_.thumbprint, certificates_.caFile};
    if (!file.Write(config.network.clientConfigFile)) {
        err_ << Name << "cannot write the client configuration " << config.network.clientConfigFile
             << std::endl;
        return false;
    }
    log_.Write(Name, "client configuration " + config.network.clientConfigFile);
    return true;
}

void ServerProgram::WaitForStopSignal() {
    for (const auto& service : services_) {
        log_.Write(Name, service->Description());
    }
    const sigset_t signals = StopSignals();
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    log_.Write(Name, received == SIGINT ? "SIGINT received" : "SIGTERM received");
}

void ServerProgram::StopServices() {
    while (!services_.empty()) {
        services_.back()->Stop();
        services_.pop_back();
    }
}

ServerContext ServerProgram::Context() {
    return ServerContext{options_.Config(), *store_, certificates_, log_};
}

} // namespace bfs
