#pragma once

#include "server/config/ServerConfig.h"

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
// when it exists. --help lists every option with its default.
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

    // The help text, as --help prints it.
    std::string Help() const;

    // $XDG_DATA_HOME/brinefleet-server, or ~/.local/share/brinefleet-server (home from $HOME or, when
    // unset, the password database).
    static std::string DefaultDataFolder();
    // $XDG_CONFIG_HOME/brinefleet-server/server.conf, or ~/.config/brinefleet-server/server.conf.
    static std::string DefaultConfigFile();

private:
    // Checks that go across options; answers an error text or nothing.
    std::optional<std::string> Validate() const;

    ServerConfig config_;
    std::unique_ptr<CLI::App> app_;
};

} // namespace bfs
