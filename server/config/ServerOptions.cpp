/*
 * Binds the settings of the command line and the configuration file to the fields of one
 * ServerConfig through CLI11, then checks how they fit together. The constructor registers the
 * options section by section, each holding a reference to a field of config_. Parse lets CLI11
 * fill those fields, has Validate test the rules that span several options, and only then settles
 * the data folder and the name of the configuration file. The configuration is therefore ready for
 * use only once Parse has answered nothing. The default paths come from the XDG variables, with
 * the home folder as their fallback.
 */
#include "server/config/ServerOptions.h"

#include "BuildConfig.h"
#include "server/proxy/TrustedProxies.h"

#include <CLI/CLI.hpp>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace bfs {

namespace {

// An empty HOME counts as unset. The password entry lies in storage owned by the C library, so its
// folder is copied into the returned string at once. With neither source the current folder
// serves, so callers always get a non-null text to build a path on.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return ".";
}

// An XDG base folder: the variable when set to an absolute path, else the fallback under home.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
    // Testing the first character also covers an empty variable, whose first character is the
    // terminating NUL. XDG_DATA_HOME=data is relative and is passed over, which gives .local/share
    // under home.
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        return value;
    }
    return HomeFolder() + "/" + fallbackUnderHome;
}

// Both ends are included: 0 and 65535 pass, while 65536 or -1 stops the parse with an error.
const auto Port = CLI::Range(0, 65535);
const auto Positive = CLI::PositiveNumber;
const auto NonNegative = CLI::NonNegativeNumber;

// As in the other Add functions, add_option keeps a reference to the field, so config must outlive
// app. capture_default_str copies the field's present value into the help text and therefore has
// to run before parsing. Options without it show no value of their own, which is why some
// descriptions spell out their default.
void AddNetworkOptions(CLI::App& app, ServerConfig& config) {
    const char* group = "Network";
    app.add_option("--listen", config.network.listenAddress, "Address both services listen on")
        ->capture_default_str()
        ->group(group);
    app.add_option("--account-port", config.network.accountPort, "HTTPS port of the account service")
        ->capture_default_str()
        ->check(Port)
        ->group(group);
    app.add_option("--game-port", config.network.gamePort, "TLS port of the game server")
        ->capture_default_str()
        ->check(Port)
        ->group(group);
    app.add_option("--client-config-file", config.network.clientConfigFile,
                   "Once ready, write here a client configuration (host, ports, thumbprint, CA) for "
                   "reaching this server")
        ->group(group);
    app.add_option("--server-name", config.network.serverName,
                   "The server's name that its invite link shows players [default: this machine's host name]")
        ->group(group);
    app.add_option("--invite-host", config.network.inviteHost,
                   "Host or address players reach the server at, for its invite link [default: --listen, or "
                   "this machine's host name when that is 0.0.0.0 or ::]")
        ->group(group);
    app.add_option("--public-url", config.network.publicUrl,
                   "Address at which users reach the account service, for the links of reset mails "
                   "(https://name:port); empty: the host each request names, if the certificate covers it")
        ->group(group);
    // The default is worked out here only for the help text. The field itself is filled in by
    // Parse when it is still empty, by the same function, so the two agree.
    app.add_option("--data-dir", config.dataFolder,
                   "Folder of the database, certificates and mail outbox [default: " +
                       ServerOptions::DefaultDataFolder() + "]")
        ->group(group);
}

void AddStoreOptions(CLI::App& app, ServerConfig& config) {
    const char* group = "Storage";
    app.add_option("--store", config.storage.location,
                   "\"sqlite\" (a file in the data folder) or a PostgreSQL connection string")
        ->capture_default_str()
        ->group(group);
    app.add_flag("--sqlite-full-sync", config.storage.sqliteFullSync,
                 "SQLite synchronous=FULL: commits also survive a power loss (slower)")
        ->group(group);
    // Positive rather than NonNegative: a count of 0 connections is refused while parsing.
    app.add_option("--store-connections", config.storage.connections,
                   "Database connections per server process")
        ->capture_default_str()
        ->check(Positive)
        ->group(group);
}

void AddAccountOptions(CLI::App& app, ServerConfig& config) {
    const char* group = "Accounts";
    app.add_flag("--dev-provider", config.accounts.developmentProvider,
                 "Accept the development sign-in provider's tokens (never in production)")
        ->group(group);
    app.add_option("--min-client-version", config.accounts.minimumClientVersion,
                   "Clients below this dotted version are told to update (empty: none)")
        ->group(group);
    app.add_option("--client-store-url", config.accounts.clientStoreAddress,
                   "Where a client that must update finds the new version")
        ->group(group);
    app.add_option("--guest-session-file", config.accounts.guestSessionFile,
                   "Write the local guest's account and a new session here (mode 0600), for single-player")
        ->group(group);
    // The range begins at -1 because that value stands for keeping the stored avatar; 0 is already
    // an ordinary index.
    app.add_option("--guest-avatar", config.accounts.guestAvatar,
                   "The guest's avatar index to store with --guest-session-file (-1: keep it)")
        ->capture_default_str()
        ->check(CLI::Range(-1, 1000))
        ->group(group);
    app.add_option("--google-jwks", config.accounts.googleJwksFile, "Google's signing keys (JWKS file)")
        ->group(group);
    app.add_option("--google-client-id", config.accounts.googleClientId, "Audience of Google identity tokens")
        ->group(group);
    app.add_option("--apple-jwks", config.accounts.appleJwksFile, "Apple's signing keys (JWKS file)")
        ->group(group);
    app.add_option("--apple-client-id", config.accounts.appleClientId, "Audience of Apple identity tokens")
        ->group(group);
    // The upper bound also caps memory: 64 hashes at 64 MiB each take 4 GiB at once.
    app.add_option("--concurrent-hashes", config.accounts.concurrentHashes,
                   "Password hashes (64 MiB each) that may run at once")
        ->group(group)
        ->check(CLI::Range(1, 64));
}

// The checks here see one option at a time. That a countdown does not exceed its own limit is left
// to Validate, since either value may come from the file and the other from the command line.
void AddTimerOptions(CLI::App& app, ServerConfig& config) {
    const char* group = "Match timers (seconds)";
    app.add_option("--max-seconds-per-shoot", config.timers.maxSecondsPerShoot, "Time for one shot")
        ->capture_default_str()
        ->check(Positive)
        ->group(group);
    app.add_option("--max-seconds-for-placement", config.timers.maxSecondsForPlacement,
                   "Time to place the fleet")
        ->capture_default_str()
        ->check(Positive)
        ->group(group);
    app.add_option("--seconds-before-shooting-timer-appears", config.timers.secondsBeforeShootingTimerAppears,
                   "When the shot countdown shows")
        ->capture_default_str()
        ->check(NonNegative)
        ->group(group);
    app.add_option("--seconds-before-placement-timer-appears",
                   config.timers.secondsBeforePlacementTimerAppears, "When the placement countdown shows")
        ->capture_default_str()
        ->check(NonNegative)
        ->group(group);
}

// Most counts and times here use NonNegative because 0 has a meaning of its own, such as no bots
// or one thread per core. Use Positive only where 0 makes no sense, as with the Elo factor.
void AddGameOptions(CLI::App& app, ServerConfig& config) {
    const char* group = "Game";
    app.add_option("--bots", config.game.bots, "Computer opponents kept ready (0: none)")
        ->capture_default_str()
        ->check(NonNegative)
        ->group(group);
    app.add_option("--bot-wait", config.game.botWaitSeconds,
                   "Seconds a player waits before a bot takes the match")
        ->capture_default_str()
        ->check(NonNegative)
        ->group(group);
    app.add_option("--reconnect-seconds", config.game.reconnectSeconds,
                   "Seconds the seat of a player whose connection drops in a match is held (0: the match is "
                   "lost at once)")
        ->capture_default_str()
        ->check(NonNegative)
        ->group(group);
    app.add_option("--game-threads", config.game.threads,
                   "Loop threads of the game server, each with its own connections and matches (0: one per "
                   "core)")
        ->capture_default_str()
        ->check(NonNegative)
        ->group(group);
    app.add_option("--bot-pace", config.game.botPace,
                   "Scales the bots' pauses before placing and shooting (0: none, for tests)")
        ->capture_default_str()
        ->check(NonNegative)
        ->group(group);
    app.add_option("--elo-k", config.points.eloK, "Elo factor K: the most points one match moves")
        ->capture_default_str()
        ->check(Positive)
        ->group(group);
    // The two bounds have no check of their own; Validate compares them once both are known.
    app.add_option("--points-min", config.points.minimum, "Lowest points a player can fall to")
        ->capture_default_str()
        ->group(group);
    app.add_option("--points-max", config.points.maximum, "Highest points a player can reach")
        ->capture_default_str()
        ->group(group);
}

void AddClusterOptions(CLI::App& app, ServerConfig& config) {
    // The delimiter splits one argument into several entries, so "a,b" gives two servers. Validate
    // then looks at the scheme of each entry.
    app.add_option("--nats", config.cluster.natsServers,
                   "URL,... NATS servers of a cluster of game-server instances (needs a PostgreSQL "
                   "--store; empty: this instance runs alone)")
        ->delimiter(',')
        ->group("Cluster");
}

// ExistingFile runs during the parse, so a missing path or a folder is reported before Validate
// looks at which of these options go together.
void AddTlsOptions(CLI::App& app, ServerConfig& config) {
    const char* group = "Certificates (default: a local CA made in the data folder)";
    app.add_option("--cert-file", config.tls.certificateFile, "Server certificate (PEM)")
        ->check(CLI::ExistingFile)
        ->group(group);
    app.add_option("--key-file", config.tls.keyFile, "Server private key (PEM)")
        ->check(CLI::ExistingFile)
        ->group(group);
    app.add_option("--ca-file", config.tls.caFile, "CA certificate that clients trust (PEM)")
        ->check(CLI::ExistingFile)
        ->group(group);
}

void AddMailOptions(CLI::App& app, ServerConfig& config) {
    const char* group = "Mail (default: files in the outbox folder)";
    app.add_option("--smtp-url", config.mail.smtpUrl, "SMTP server, smtp://host:port or smtps://host:port")
        ->group(group);
    app.add_option("--smtp-user", config.mail.smtpUser, "SMTP user name")->group(group);
    // Arguments can show up in the system's process list, whereas a configuration file can be made
    // readable to its owner alone.
    app.add_option("--smtp-password", config.mail.smtpPassword, "SMTP password (better in the config file)")
        ->group(group);
    app.add_option("--smtp-from", config.mail.from, "Sender of the mails")
        ->capture_default_str()
        ->group(group);
}

void AddServiceOptions(CLI::App& app, ServerConfig& config) {
    // Registered here but shown under "Network": the group name alone decides the section of the
    // help.
    app.add_option("--trusted-proxy", config.network.trustedProxies,
                   "ADDR[/BITS] of a proxy that sends PROXY v2 headers (repeatable; needs a restart)")
        ->check(CLI::Validator(
            [](std::string& value) {
                // CLI11 takes an empty string as success and any other as the error text. Each
                // value is parsed in a list of its own, so the message can name the entry that
                // failed. The parse result serves only as a test.
                return TrustedProxies::Parse({value}) ? std::string() : "not an address or network: " + value;
            },
            "ADDR[/BITS]"))
        ->group("Network");
    app.add_option("--cert-names", config.tls.extraNames,
                   "NAME,... more host names or addresses in the made certificate (a LAN's)")
        ->delimiter(',')
        ->group("Certificates");
    // The heading tells users that these settings follow a SIGHUP, so an option that needs a
    // restart belongs in another group, as --trusted-proxy does.
    const char* group = "Service (reloaded on SIGHUP)";
    // The comparison is exact, so "Info" is refused where "info" passes.
    app.add_option("--log-level", config.service.logLevel, "Least important lines logged")
        ->check(CLI::IsMember({"error", "warning", "info", "debug"}))
        ->capture_default_str()
        ->group(group);
    app.add_option("--drain-seconds", config.service.drainSeconds,
                   "On SIGTERM/SIGINT, how long running matches may finish")
        ->check(NonNegative)
        ->capture_default_str()
        ->group(group);
    app.add_option("--max-account-connections", config.service.maxAccountConnections,
                   "Open connections of the account service at most")
        ->check(Positive)
        ->capture_default_str()
        ->group(group);
    app.add_option("--max-game-connections", config.service.maxGameConnections,
                   "Open connections of the game server at most")
        ->check(Positive)
        ->capture_default_str()
        ->group(group);
}

} // namespace

// config_ is declared before app_, so it exists before the options refer to it and is destroyed
// after them. Those references are also why the class cannot be copied: a copied app would still
// write into the first object's config_.
ServerOptions::ServerOptions()
    : app_(std::make_unique<CLI::App>("brinefleet-server: the account service and the "
                                      "game server of Brinefleet",
                                      "brinefleet-server")) {
    CLI::App& app = *app_;
    app.set_version_flag("--version", std::string("brinefleet-server ") + bf::build::Version);
    // The default path is chosen now, from the environment and the files present at construction.
    // It may name a file that does not exist, which CLI11 accepts for a default but not for a path
    // given with --config.
    app.set_config("--config", DefaultConfigFile(), "Configuration file of key = value lines");
    // A misspelt key in the file is an error, not silently ignored.
    app.allow_config_extras(CLI::config_extras_mode::error);
    // The order of these calls is the order of the sections in --help.
    AddNetworkOptions(app, config_);
    AddStoreOptions(app, config_);
    AddAccountOptions(app, config_);
    AddTimerOptions(app, config_);
    AddGameOptions(app, config_);
    AddClusterOptions(app, config_);
    AddTlsOptions(app, config_);
    AddMailOptions(app, config_);
    AddServiceOptions(app, config_);
}

// Defined here because the header only declares CLI::App, and unique_ptr needs the complete type
// to delete it.
ServerOptions::~ServerOptions() = default;

std::optional<int> ServerOptions::Parse(int argc, const char* const* argv, std::ostream& out,
                                        std::ostream& err) {
    try {
        // CLI11 reports --help and --version by exception too. exit() tells them from real errors:
        // it prints them to out and gives 0, while errors go to err with a non-zero code.
        app_->parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app_->exit(error, out, err);
    }
    if (auto problem = Validate()) {
        err << "brinefleet-server: " << *problem << "\n";
        // CLI11's own error codes start at 100, so 2 marks a conflict between options that were
        // each valid alone.
        return 2;
    }
    // This also covers a folder explicitly given as empty.
    if (config_.dataFolder.empty()) {
        config_.dataFolder = DefaultDataFolder();
    }
    // CLI11 reads the default file only when it exists, so an absent one means none was read.
    const CLI::Option* file = app_->get_config_ptr();
    // With no count the default is worked out again, which gives the constructor's path as long as
    // the environment and the files have not changed in between.
    configFile_ = file->count() > 0 ? file->as<std::string>() : DefaultConfigFile();
    std::error_code error;
    // The error_code overload reports a failure instead of throwing. Clearing the name is what
    // makes ConfigFile() answer that there was none.
    if (!std::filesystem::exists(configFile_, error)) {
        configFile_.clear();
    }
    return std::nullopt;
}

// Runs after a successful parse and answers the first conflict it finds, so a user with two
// mistakes sees them one after the other.
std::optional<std::string> ServerOptions::Validate() const {
    const auto& timers = config_.timers;
    // Equal values pass: with a limit of 30, 30 is accepted and 31 refused.
    if (timers.secondsBeforeShootingTimerAppears > timers.maxSecondsPerShoot) {
        return "--seconds-before-shooting-timer-appears is longer than --max-seconds-per-shoot";
    }
    if (timers.secondsBeforePlacementTimerAppears > timers.maxSecondsForPlacement) {
        return "--seconds-before-placement-timer-appears is longer than --max-seconds-for-placement";
    }
    // Equal bounds are refused as well: 500 and 500 would leave points no room to move.
    if (config_.points.minimum >= config_.points.maximum) {
        return "--points-min must be below --points-max";
    }
    const auto& publicUrl = config_.network.publicUrl;
    if (!publicUrl.empty() && (!publicUrl.starts_with("https://") || publicUrl.size() == 8 ||
                               publicUrl.find_first_of(" \t\r\n?#") != std::string::npos)) {
        return "--public-url must be an https:// address without query";
    }
    for (const auto& server : config_.cluster.natsServers) {
        if (!server.starts_with("nats://") && !server.starts_with("tls://")) {
            return "--nats takes nats:// or tls:// addresses, comma-separated";
        }
    }
    // Only the exact word "sqlite" means the local file; any other location is taken for a
    // PostgreSQL connection string. A file in one instance's data folder cannot serve as the
    // cluster's common store.
    if (!config_.cluster.natsServers.empty() && config_.storage.location == "sqlite") {
        return "--nats needs a PostgreSQL --store: the instances share accounts, points and the pairing "
               "lease there";
    }
    // Comparing the two empty() results refuses exactly one file without the other. Both absent is
    // fine and means the certificate made locally.
    if (config_.tls.certificateFile.empty() != config_.tls.keyFile.empty()) {
        return "--cert-file and --key-file go together";
    }
    // A supplied certificate already fixes its names, so extra ones could have no effect.
    if (!config_.tls.extraNames.empty() && !config_.tls.certificateFile.empty()) {
        return "--cert-names is for the made certificate, not with --cert-file";
    }
    return std::nullopt;
}

// The defaults shown were captured at construction, so values parsed later do not replace them.
std::string ServerOptions::Help() const {
    return app_->help();
}

std::string ServerOptions::DefaultDataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/brinefleet-server";
}

std::string ServerOptions::DefaultConfigFile() {
    std::error_code error;
    // On Linux this link leads to the running executable. If it cannot be read, the empty system
    // path makes the overload below settle on the user's file.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return DefaultConfigFile(XdgFolder("XDG_CONFIG_HOME", ".config") + "/brinefleet-server/server.conf",
                             error ? std::string() : SystemConfigFile(executable));
}

// Works on the path alone, without touching the disk. /opt/game/bin/brinefleet-server has the
// prefix /opt/game and gives /opt/game/etc/brinefleet-server/server.conf; /usr/local/bin likewise
// leads to /usr/local/etc, since only /usr itself is special.
std::string ServerOptions::SystemConfigFile(const std::filesystem::path& executable) {
    // The install's prefix is the folder above bin/; a /usr install keeps its configuration in /etc.
    const auto prefix = executable.parent_path().parent_path();
    const std::filesystem::path etc = prefix == "/usr" ? std::filesystem::path("/etc") : prefix / "etc";
    return (etc / "brinefleet-server" / "server.conf").string();
}

std::string ServerOptions::DefaultConfigFile(const std::string& userFile, const std::string& systemFile) {
    std::error_code error;
    // The system file wins only when it exists and the user's does not. With neither present the
    // user's path is answered, so the result may name a file that is not there; Parse tests for
    // that.
    if (systemFile.empty() || std::filesystem::exists(userFile, error) ||
        !std::filesystem::exists(systemFile, error)) {
        return userFile;
    }
    return systemFile;
}

} // namespace bfs
