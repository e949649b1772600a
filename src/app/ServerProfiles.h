#pragma once

#include "common/InviteLink.h"

#include <filesystem>
#include <optional>
#include <string>

namespace bf {

class Configuration;
class Log;

// Servers joined through invite links, each a profile: "servers/<name>.conf" in the user's
// configuration folder (the server's host, port, thumbprint and account addresses as key = value
// lines) with the CA certificate beside it ("servers/<name>-ca.pem") when the link carried one. The
// user's brinefleet.conf chooses one with "server.profile = <name>"; its values come after that file
// and before --config and --set.
class ServerProfiles {
public:
    static constexpr std::string_view ProfileKey = "server.profile";

    explicit ServerProfiles(std::filesystem::path configFolder);

    // The profile's name for a server: its name in lowercase letters, digits and "-" (at most 32),
    // "server" when nothing of it is left.
    static std::string ProfileName(const InviteLink& invite);

    // Writes the server's profile and makes it the chosen one in brinefleet.conf (replacing the
    // line that chose another, keeping every other line). Answers the profile's name, or nothing
    // with the reason in problem.
    std::optional<std::string> Add(const InviteLink& invite, std::string& problem) const;

    // Adds the invite's server as Add does and logs that it was joined.
    std::optional<std::string> Join(const InviteLink& invite, std::string& problem, Log& log) const;

    // Reads the chosen profile's values into the configuration; a name that is not a profile's is
    // logged and ignored. Answers whether a profile was read.
    bool Apply(Configuration& configuration, Log& log) const;

    std::filesystem::path ProfileFile(const std::string& name) const;

private:
    std::filesystem::path folder_;
};

} // namespace bf
