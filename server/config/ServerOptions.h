#pragma once

#include "server/config/ServerConfig.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace bfs {

// The server's command line and configuration file. Every option may stand on the command line
// ("--game-port 9000") or, without its dashes, in the configuration file ("game-port = 9000"); the
// command line wins. The file is --config, by default $XDG_CONFIG_HOME/brinefleet-server/server.conf
// when it exists, else the installed one (/etc/brinefleet-server/server.conf) when that exists. --help lists
// every option with its default; --version prints the program's version.
//
// To add an option, add a field to ServerConfig and one line to the Add...Options function of its
// section in ServerOptions.cpp.
class ServerOptions {
public:
    ServerOptions();
    ~ServerOptions();
    ServerOptions(const ServerOptions&) = delete;
    ServerOptions& operator=(const ServerOptions&) = delete;

    // Parses the command line (and the file it names). Answers an exit code when the program should
    // stop at once: 0 after --help, non-zero after an error, both written to `out` or `err`.
    std::optional<int> Parse(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

    const ServerConfig& Config() const { return config_; }
    // The configuration file that was read, or empty when there was none.
    const std::string& ConfigFile() const { return configFile_; }

    // The help text, as --help prints it.
    std::string Help() const;

    // $XDG_DATA_HOME/brinefleet-server, or ~/.local/share/brinefleet-server (home from $HOME or, when
    // unset, the password database).
    static std::string DefaultDataFolder();
    // The user's $XDG_CONFIG_HOME/brinefleet-server/server.conf (or ~/.config/...) when it exists or
    // when the system has no file of its own, else the system's file (SystemConfigFile).
    static std::string DefaultConfigFile();
    // The choice above between the two files.
    static std::string DefaultConfigFile(const std::string& userFile, const std::string& systemFile);
    // The configuration of the install the executable belongs to: <prefix>/etc/brinefleet-server/
    // server.conf for <prefix>/bin/brinefleet-server, /etc/brinefleet-server/server.conf when the
    // prefix is /usr (as GNUInstallDirs places it).
    static std::string SystemConfigFile(const std::filesystem::path& executable);

private:
    // Checks that go across options; answers an error text or nothing.
    std::optional<std::string> Validate() const;

    ServerConfig config_;
    std::string configFile_;
    std::unique_ptr<CLI::App> app_;
};

} // namespace bfs
