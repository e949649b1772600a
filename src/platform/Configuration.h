#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

class Log;

// The program's configuration values: the build's defaults, overridden by a configuration file
// ("key = value" lines in the server's dialect: "#" or ";" comment lines, quoted values, [section]
// headers naming "section.key") and then by "--set key=value" on the command line.
class Configuration {
public:
    // Keys of the values the build provides.
    static constexpr std::string_view ServerHost = "server.host";
    static constexpr std::string_view ServerPort = "server.port";
    static constexpr std::string_view ServerThumbprint = "server.thumbprint";
    static constexpr std::string_view ServerConnectTimeoutSeconds = "server.connect_timeout_seconds";
    static constexpr std::string_view AccountServiceUrl = "account.url";
    static constexpr std::string_view DeviceRegistrationUrl = "registration.url";
    static constexpr std::string_view HttpCaBundle = "http.ca_bundle";
    static constexpr std::string_view HttpConnectTimeoutSeconds = "http.connect_timeout_seconds";
    static constexpr std::string_view HttpTotalTimeoutSeconds = "http.total_timeout_seconds";
    static constexpr std::string_view ServerWriteTimeoutSeconds = "server.write_timeout_seconds";
    static constexpr std::string_view ServerQueueLines = "server.received_queue_lines";
    static constexpr std::string_view ServerQueueBytes = "server.received_queue_bytes";
    static constexpr std::string_view ServerReconnectSeconds = "server.reconnect_seconds";
    // "false" keeps the lobby off the game server until a search (no challenges reach it).
    static constexpr std::string_view ServerLobbyConnection = "server.lobby_connection";
    static constexpr std::string_view Version = "app.version";
    static constexpr std::string_view AssetsDirectory = "assets.dir";

    // The build's defaults.
    static Configuration Defaults();

    // Reads a configuration file over the current values. A missing file changes nothing and
    // returns false; a malformed line is logged and skipped.
    bool LoadFile(const std::string& path, Log& log);

    // Reads the text of a configuration file over the current values; a malformed line is logged,
    // naming its number in source, and skipped.
    void LoadText(std::string_view text, std::string_view source, Log& log);

    // Applies "--config PATH" (a file, read first) and "--set key=value" arguments; returns the
    // arguments it did not recognise, in order.
    std::vector<std::string> ApplyArguments(const std::vector<std::string>& arguments, Log& log);

    // The default place of the configuration file: "brinefleet.conf" in the user's configuration
    // directory for this program (see UserConfigDirectory).
    static std::string DefaultFilePath();

    // The application's version, the one the game server's AUTH line and the device registration
    // both send: "app.version", which is the build's version unless a file or the command line set
    // another. A value that is empty or holds a space or a control character would break the
    // space-separated AUTH line, so the build's version stands instead.
    std::string ApplicationVersion() const;

    void Set(std::string_view key, std::string value);
    std::optional<std::string> Find(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    int GetInt(std::string_view key, int fallback) const;
    double GetDouble(std::string_view key, double fallback) const;

    // The shortest and longest time limit a duration setting may name, in seconds.
    static constexpr double MinimumSeconds = 0.001;
    static constexpr double MaximumSeconds = 3600;

    // A duration setting in seconds: a finite number from MinimumSeconds to MaximumSeconds. Any
    // other value (not a number, inf, nan, zero, negative, too large) is refused with one log line
    // naming the key, and the fallback is used; the same refused value is logged only once.
    double GetSeconds(std::string_view key, double fallback, Log& log) const;

    // A count setting: a whole number from minimum to maximum, refused like GetSeconds otherwise.
    long long GetCount(std::string_view key, long long fallback, long long minimum, long long maximum,
                       Log& log) const;

private:
    // Logs a refused value once per key and value.
    void Refuse(std::string_view key, const std::string& value, const std::string& expected,
                const std::string& fallback, Log& log) const;

    std::map<std::string, std::string, std::less<>> values_;
    // "key=value" of every refusal already logged (read on the main thread only).
    mutable std::set<std::string, std::less<>> refused_;
};

} // namespace bf
