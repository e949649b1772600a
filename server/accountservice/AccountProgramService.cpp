/*
 * Turns the program's configuration into account service settings, then builds, starts, reloads
 * and stops that service. SettingsFor is a plain translation that needs no running program, so
 * both the constructor and Reload use it. The constructor then adds what only the live context can
 * give: the log, the online check and, over PostgreSQL, a shared attempt ledger. The certificates
 * are kept by reference for later reloads, so they must outlive this object.
 */
#include "server/accountservice/AccountProgramService.h"

#include "server/account/PostgresAttemptLedger.h"
#include "server/store/PostgresStore.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

namespace bfs {

AccountSettings AccountProgramService::SettingsFor(const ServerConfig& config,
                                                   const CertificateFiles& certificates) {
    AccountSettings settings;
    settings.host = config.network.listenAddress;
    settings.port = config.network.accountPort;
    // Links are written as "<public address>/reset_password?...".
    settings.publicUrl = config.network.publicUrl;
    // Two trailing slashes both go, and an empty value ends the loop at once.
    while (settings.publicUrl.ends_with('/')) {
        settings.publicUrl.pop_back();
    }
    settings.certificateFile = certificates.certificateFile;
    settings.privateKeyFile = certificates.keyFile;
    settings.timers = config.timers;
    settings.minimumClientVersion = config.accounts.minimumClientVersion;
    settings.updateUrl = config.accounts.clientStoreAddress;
    settings.concurrentHashes = config.accounts.concurrentHashes;
    settings.providers.development = config.accounts.developmentProvider;
    // Both the key file and the client id are needed; with either one empty the provider's rules
    // stay unset. Google's tokens name their issuer with or without the scheme, hence two
    // spellings.
    if (!config.accounts.googleJwksFile.empty() && !config.accounts.googleClientId.empty()) {
        settings.providers.google = JwtVerifier::Rules{"google",
                                                       config.accounts.googleJwksFile,
                                                       {"https://accounts.google.com", "accounts.google.com"},
                                                       {config.accounts.googleClientId}};
    }
    if (!config.accounts.appleJwksFile.empty() && !config.accounts.appleClientId.empty()) {
        settings.providers.apple = JwtVerifier::Rules{"apple",
                                                      config.accounts.appleJwksFile,
                                                      {"https://appleid.apple.com"},
                                                      {config.accounts.appleClientId}};
    }
    settings.outboxFolder = (std::filesystem::path(config.dataFolder) / "outbox").string();
    settings.smtpUrl = config.mail.smtpUrl;
    settings.smtpUser = config.mail.smtpUser;
    settings.smtpPassword = config.mail.smtpPassword;
    settings.smtpFrom = config.mail.from;
    settings.maxConnections = static_cast<std::size_t>(config.service.maxAccountConnections);
    settings.trustedProxies = config.network.trustedProxies;
    return settings;
}

AccountProgramService::AccountProgramService(const ServerContext& context)
    : certificates_(context.certificates) {
    auto settings = SettingsFor(context.config, context.certificates);
    // Holds a reference to the log itself, not to the context, so the log must outlive the
    // service.
    settings.log = [&log = context.log](const std::string& line) { log.Write("account: ", line); };
    if (auto* online = context.online) {
        settings.isOnline = [online](AccountId account) { return online->IsOnline(account); };
    }
    // Several instances over one PostgreSQL count sign-in failures and request budgets together.
    if (PostgresStore::IsConnectionString(context.config.storage.location)) {
        // The ledger receives a copy of settings.log, so the log has to be set before this.
        settings.attempts =
            std::make_shared<PostgresAttemptLedger>(context.config.storage.location, settings.log);
    }
    // The settings are moved away here; the error text below therefore reads the configuration
    // instead.
    service_ = std::make_unique<AccountService>(context.store, std::move(settings));
    if (!service_->Start()) {
        throw std::runtime_error("the account service cannot listen on " +
                                 context.config.network.listenAddress + ":" +
                                 std::to_string(context.config.network.accountPort));
    }
}

std::string AccountProgramService::Description() const {
    return "account service on " + service_->BaseUrl();
}

std::string AccountProgramService::Reload(const ServerConfig& config) {
    // These settings carry no log, online check or ledger, as only the constructor adds them. The
    // flag tells whether the new configuration names a certificate file.
    return service_->Reload(SettingsFor(config, certificates_), !config.tls.certificateFile.empty());
}

void AccountProgramService::Stop() {
    service_->Stop();
}

} // namespace bfs
