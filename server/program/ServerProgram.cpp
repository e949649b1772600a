#include "server/program/ServerProgram.h"

#include "common/InviteLink.h"
#include "server/accountservice/AccountProgramService.h"
#include "server/gameservice/GameService.h"
#include "server/line/OpenFileLimit.h"
#include "server/program/ClientConfigFile.h"
#include "server/program/GuestSession.h"
#include "server/program/ServiceLife.h"
#include "server/store/PostgresStore.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <system_error>

namespace bfs {

namespace {

constexpr const char* Name = "brinefleet-server: ";

std::string HostName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? std::string(name) : "localhost";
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
    // SIGINT, SIGTERM and SIGHUP are blocked in every thread (services start theirs after this)
    // and taken on the main thread, so no handler runs inside a service's code.
    ServiceLife::BlockSignals();
    // A peer that goes while a service writes to it is an error of that write, not the program's end.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();

    if (!PrepareDataFolder() || !OpenStore() || !PrepareCertificates() || !StartAccountService() ||
        !StartGameService() || !WriteGuestSession() || !WriteClientConfigFile() || !WriteInviteLink()) {
        StopServices();
        return 1;
    }
    log_.Write(Name, "ready");
    life_.Ready();
    WaitForStopSignal();
    life_.Stopping();
    log_.Write(Name, "stopping");
    Drain();
    StopServices();
    log_.Write(Name, "stopped");
    return 0;
}

std::optional<int> ServerProgram::Configure(int argc, const char* const* argv) {
    arguments_.assign(argv, argv + argc);
    auto exitCode = options_.Parse(argc, argv, out_, err_);
    if (!exitCode) {
        log_.SetLevel(*ProgramLog::ParseLevel(options_.Config().service.logLevel));
        drainSeconds_ = options_.Config().service.drainSeconds;
    }
    return exitCode;
}

// Every connection holds a descriptor, and a login's soft limit is often far below what the
// services are meant to carry; the hard limit is what the administrator allows.
void ServerProgram::RaiseOpenFileLimit() {
    const auto raised = OpenFileLimit::RaiseToHard();
    if (raised.now != raised.before) {
        out_ << "<6>" << Name << "open-file limit raised from " << raised.before << " to " << raised.now
             << std::endl;
    } else {
        out_ << "<6>" << Name << "open-file limit " << raised.now << std::endl;
    }
}

bool ServerProgram::PrepareDataFolder() {
    if (!options_.ConfigFile().empty()) {
        out_ << "<6>" << Name << "configuration " << options_.ConfigFile() << std::endl;
    }
    const std::filesystem::path folder = options_.Config().dataFolder;
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        // The folder holds the database and private keys: only its owner may look in.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    if (error || !std::filesystem::is_directory(folder, error)) {
        err_ << "<3>" << Name << "cannot use the data folder " << folder.string() << ": " << error.message()
             << std::endl;
        return false;
    }
    out_ << "<6>" << Name << "data folder " << folder.string() << std::endl;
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
        err_ << "<3>" << Name << "cannot open the store: " << opened.Detail() << std::endl;
        return false;
    }
    store_ = std::move(*opened);
    // A connection string may hold a password, so it is never printed.
    if (PostgresStore::IsConnectionString(settings.location)) {
        out_ << "<6>" << Name << "store: PostgreSQL (the configured connection string)" << std::endl;
    } else {
        out_ << "<6>" << Name << "store: SQLite " << settings.dataFolder << "/brinefleet.sqlite3"
             << (settings.sqliteFullSync ? " (synchronous=FULL)" : "") << std::endl;
    }
    return true;
}

bool ServerProgram::PrepareCertificates() {
    const ServerConfig::Tls& tls = options_.Config().tls;
    try {
        certificates_ = LocalCertificates::Prepare(
            {tls.certificateFile, tls.keyFile, tls.caFile, tls.extraNames}, options_.Config().dataFolder);
    } catch (const CertificateError& error) {
        err_ << "<3>" << Name << "certificates: " << error.what() << std::endl;
        return false;
    }
    out_ << "<6>" << Name << (certificates_.made ? "made " : "using ") << "certificate "
         << certificates_.certificateFile << std::endl;
    if (!certificates_.caFile.empty()) {
        out_ << "<6>" << Name << "CA certificate for clients (http.ca_bundle): " << certificates_.caFile
             << std::endl;
    }
    out_ << "<6>" << Name << "certificate thumbprint (server.thumbprint): " << certificates_.thumbprint
         << " (in " << certificates_.thumbprintFile << ")" << std::endl;
    return true;
}

template <typename Service> Service* ServerProgram::StartService(const char* what) {
    try {
        auto service = std::make_unique<Service>(Context());
        Service* started = service.get();
        services_.push_back(std::move(service));
        return started;
    } catch (const std::exception& error) {
        err_ << "<3>" << Name << what << ": " << error.what() << std::endl;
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
        err_ << "<3>" << Name << "guest session: " << problem << std::endl;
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
    const ClientConfigFile file{config.network.listenAddress,
                                gamePort_,
                                accountPort_,
                                certificates_.thumbprint,
                                certificates_.caFile,
                                config.tls.extraNames.empty() ? std::string()
                                                              : config.tls.extraNames.front()};
    if (!file.Write(config.network.clientConfigFile)) {
        err_ << "<3>" << Name << "cannot write the client configuration " << config.network.clientConfigFile
             << std::endl;
        return false;
    }
    log_.Write(Name, "client configuration " + config.network.clientConfigFile);
    return true;
}

// The link a player opens to join: printed, and written to the data folder for an operator to pass
// on. It carries the CA the clients are to trust (the server's own local CA, or --ca-file), as the
// client configuration file names it; without one, players trust the server through their system's CAs.
bool ServerProgram::WriteInviteLink() {
    const ServerConfig& config = options_.Config();
    bf::InviteLink invite;
    invite.name = config.network.serverName.empty() ? HostName() : config.network.serverName;
    invite.host = config.network.inviteHost;
    if (invite.host.empty()) {
        // A wildcard listen address (which a local client reaches as loopback) names no host.
        const bool wildcard = ClientConfigFile{config.network.listenAddress, 0, 0, {}, {}, {}}.ClientHost() !=
                              config.network.listenAddress;
        invite.host = wildcard ? HostName() : config.network.listenAddress;
    }
    invite.gamePort = gamePort_;
    invite.accountPort = accountPort_;
    invite.thumbprint = certificates_.thumbprint;
    if (!certificates_.caFile.empty()) {
        std::ifstream file(certificates_.caFile);
        const std::string pem{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        invite.caDer = bf::InviteLink::DerFromPem(pem).value_or("");
    }
    const std::string link = invite.Format();
    if (std::string problem; !bf::InviteLink::Parse(link, &problem)) {
        err_ << Name << "no invite link: " << problem << " (see --server-name and --invite-host)"
             << std::endl;
        return true;
    }
    const std::filesystem::path path = std::filesystem::path(config.dataFolder) / "invite-link";
    const std::filesystem::path temporary = path.string() + ".new";
    bool written = static_cast<bool>(std::ofstream(temporary) << link << '\n');
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    written = written && !error;
    out_ << Name << "invite link (send it to the players" << (written ? "; also in " + path.string() : "")
         << "): " << link << std::endl;
    return true;
}

void ServerProgram::WaitForStopSignal() {
    for (const auto& service : services_) {
        log_.Write(Name, service->Description());
    }
    for (;;) {
        const int received = life_.WaitForSignal();
        if (received == SIGHUP) {
            Reload();
            continue;
        }
        log_.Write(Name, received == SIGINT ? "SIGINT received" : "SIGTERM received");
        return;
    }
}

void ServerProgram::Reload() {
    life_.Reloading();
    log_.Write(Name, "SIGHUP received: reloading the configuration");
    std::vector<const char*> argv;
    for (const auto& argument : arguments_) {
        argv.push_back(argument.c_str());
    }
    auto fresh = std::make_unique<ServerOptions>();
    std::ostringstream out;
    std::ostringstream err;
    if (fresh->Parse(static_cast<int>(argv.size()), argv.data(), out, err)) {
        std::string problem = err.str();
        while (!problem.empty() && problem.back() == '\n') {
            problem.pop_back();
        }
        log_.Write(LogLevel::Warning, Name, "reload refused, the running configuration kept: " + problem);
        life_.Ready();
        return;
    }
    const ServerConfig& config = fresh->Config();
    for (const auto& service : services_) {
        if (const std::string problem = service->Reload(config); !problem.empty()) {
            log_.Write(LogLevel::Warning, Name, "reload: " + problem);
        }
    }
    drainSeconds_ = config.service.drainSeconds;
    // The services copied what they took; the newest configuration is kept for the next drain.
    reloaded_ = std::move(fresh);
    // Said before the new level applies, so that the line is there whatever the level.
    log_.Write(Name, "reloaded (log level " + config.service.logLevel + ")");
    log_.SetLevel(*ProgramLog::ParseLevel(config.service.logLevel));
    life_.Ready();
}

void ServerProgram::Drain() {
    for (const auto& service : services_) {
        service->BeginDrain();
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(drainSeconds_ * 1000));
    const auto drained = [this] {
        for (const auto& service : services_) {
            if (!service->Drained()) {
                return false;
            }
        }
        return true;
    };
    if (drained()) {
        return;
    }
    log_.Write(Name, "letting running matches finish (at most " +
                         std::to_string(static_cast<long long>(drainSeconds_)) + " s; new searches refused)");
    while (!drained()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            log_.Write(LogLevel::Warning, Name, "matches still running at the end of the drain are ended");
            return;
        }
        const auto received = life_.WaitForSignal(std::min(left, std::chrono::milliseconds(100)));
        if (received && *received != SIGHUP) {
            log_.Write(LogLevel::Warning, Name, "a second stop signal: running matches are ended");
            return;
        }
    }
    log_.Write(Name, "every match has finished");
}

void ServerProgram::StopServices() {
    while (!services_.empty()) {
        services_.back()->Stop();
        services_.pop_back();
    }
}

ServerContext ServerProgram::Context() {
    return ServerContext{options_.Config(), *store_, certificates_, log_, SystemWallClock, &online_};
}

} // namespace bfs
