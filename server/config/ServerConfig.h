#pragma once

#include "server/game/MatchTimers.h"

#include <string>
#include <vector>

namespace bfs {

// Everything the server program is configured with, in one plain value. ServerOptions fills it from
// the defaults here, a configuration file and the command line. Each service reads its own section.
struct ServerConfig {
    struct Network {
        std::string listenAddress = "127.0.0.1";
        int accountPort = 8443; // HTTPS: the account service and the device registration
        int gamePort = 8085;    // TLS: the game server's line protocol
        // When set, a client configuration file for reaching both services is written here once
        // they listen (with the ports they chose when configured as 0).
        std::string clientConfigFile;
        // What the invite link names: the server's name shown to players (empty: this machine's host
        // name) and the host they reach it at (empty: the listen address, or this machine's host name
        // when that is a wildcard).
        std::string serverName;
        std::string inviteHost;
        // The address at which users reach the account service ("https://games.example.org:8443"),
        // the start of the links in reset mails; empty: the host each request was sent to, when
        // the certificate covers it.
        std::string publicUrl;
        // Addresses or networks ("10.0.0.5", "10.0.0.0/8") of TCP proxies whose connections start
        // with a PROXY v2 header naming the client; from anyone else such a header is refused.
        std::vector<std::string> trustedProxies;
    } network;

    // Where the server keeps its files: the SQLite database, certificates, the mail outbox.
    // Empty until ServerOptions fills in $XDG_DATA_HOME/brinefleet-server (or ~/.local/share/...).
    std::string dataFolder;

    struct Storage {
        std::string location = "sqlite"; // or a PostgreSQL connection string
        bool sqliteFullSync = false;
        int connections = 4;
    } storage;

    struct Accounts {
        bool developmentProvider = false; // accept the development provider's sign-in tokens
        std::string minimumClientVersion; // dotted numbers; empty: every version is accepted
        std::string clientStoreAddress;   // where a client below the minimum finds a newer one
        // When set, the local guest's account and a fresh session for it are written here (0600),
        // for the client that runs this server for single-player play.
        std::string guestSessionFile;
        int guestAvatar = -1; // the guest's avatar index to store; -1 keeps the stored one
        // Google and Apple sign-in: the providers' JWKS key files and the application's client
        // identifiers (token audiences); a provider without both is not offered.
        std::string googleJwksFile;
        std::string googleClientId;
        std::string appleJwksFile;
        std::string appleClientId;
        int concurrentHashes = 2; // password hashes (64 MiB each) running at once
    } accounts;

    // The match timer settings every sign-in reply carries and the game server keeps.
    MatchTimers timers;

    struct Game {
        int bots = 0;                // bot accounts kept in the store, 0: no bots
        double botWaitSeconds = 2.0; // a person waits this long in the queue before a bot takes the match
        double botPace = 1.0;        // scales the bots' human-like pauses; 0: bots answer at once (tests)
        int reconnectSeconds = 30;   // a dropped player's seat is held this long; 0: the player loses at once
        int threads = 0;             // the game server's loop threads; 0: one per core
    } game;

    // Points move by an Elo-style rule with factor K and stay within the ranks' points.
    struct Points {
        int eloK = 32;
        int minimum = 500;
        int maximum = 2800;
    } points;

    // Several game-server instances pairing and playing across each other over a NATS bus.
    struct Cluster {
        // NATS server addresses ("nats://10.0.0.5:4222"); empty: the server runs alone.
        std::vector<std::string> natsServers;
    } cluster;

    // Certificate files; empty: the server's own local CA and certificate in the data folder.
    struct Tls {
        std::string certificateFile;
        std::string keyFile;
        std::string caFile;
        // Extra host names and addresses the made certificate names (for a LAN).
        std::vector<std::string> extraNames;
    } tls;

    // How the program runs as a service: its log, its stop and the limits a reload may change.
    struct Service {
        std::string logLevel = "info"; // error, warning, info or debug
        // On SIGTERM or SIGINT running matches may finish for this long (new searches refused).
        double drainSeconds = 30;
        // Open connections at most on each port; past it the account service closes its longest
        // idle connection and the game server refuses new ones.
        int maxAccountConnections = 10000;
        int maxGameConnections = 18000;
    } service;

    // Outgoing mail (password resets); without a URL mails go to the outbox folder in the data folder.
    struct Mail {
        std::string smtpUrl; // e.g. smtp://mail.example.com:587 or smtps://...
        std::string smtpUser;
        std::string smtpPassword;
        std::string from = "Brinefleet <no-reply@localhost>";
    } mail;
};

} // namespace bfs
