/*
 * Stores a server from an invite as a small file of key = value lines and notes its name in
 * brinefleet.conf, from where a later start can load it again. Add writes the files in order of
 * dependence: the certificate, the profile that names it, and last the choice of that profile.
 * Apply goes the other way, taking the name from the configuration and loading the file it stands
 * for. Both build the path with ProfileFile.
 */
#include "app/ServerProfiles.h"

#include "platform/Configuration.h"
#include "platform/Log.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace bf {

namespace {

// The name from the configuration becomes part of a file path, so separators and dots are refused:
// "north-sea-2" passes, while "../other" and an empty name do not.
bool IsProfileName(const std::string& name) {
    if (name.empty() || name.size() > 32) {
        return false;
    }
    for (const char c : name) {
        // The cast matters because the character functions are undefined for negative values,
        // which a plain char can hold for bytes above 127.
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) &&
            c != '-') {
            return false;
        }
    }
    return true;
}

// Writes the text under a temporary name and renames it over the file, so no reader sees half of it.
bool WriteWhole(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".new";
    {
        // The inner block closes the stream before the rename. Truncating drops whatever an
        // earlier, interrupted write left under the temporary name.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Flushing here brings out write errors that buffering would hide until the stream closes,
        // when the result could no longer be returned.
        if (!(out << text) || !out.flush()) {
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// The text of brinefleet.conf with its profile line (if any) replaced by one naming this profile.
std::string ChooseProfile(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    std::string out;
    bool replaced = false;
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(" \t");
        const auto equals = line.find('=');
        // The key may be indented, but only blanks may stand between it and the first "=". So "
        // server.profile = old" matches, while "server.profile.x = 1" and the commented "#
        // server.profile = old" are kept as ordinary lines.
        const bool isProfileLine =
            start != std::string::npos && equals != std::string::npos &&
            line.compare(start, ServerProfiles::ProfileKey.size(), ServerProfiles::ProfileKey) == 0 &&
            line.find_first_not_of(" \t", start + ServerProfiles::ProfileKey.size()) == equals;
        if (isProfileLine) {
            // The first match takes the new name and any further ones are dropped, so one profile
            // line remains.
            if (!replaced) {
                out += std::string(ServerProfiles::ProfileKey) + " = " + name + "\n";
                replaced = true;
            }
            continue;
        }
        // Each kept line is written back with a newline, so a last line that had none gains one
        // and text appended below starts on its own line.
        out += line + "\n";
    }
    if (!replaced) {
        out += "# The server joined last through an invite link (servers/" + name + ".conf).\n";
        out += std::string(ServerProfiles::ProfileKey) + " = " + name + "\n";
    }
    return out;
}

} // namespace

ServerProfiles::ServerProfiles(std::filesystem::path configFolder) : folder_(std::move(configFolder)) {}

// Each run of other characters becomes a single hyphen, and none is put at the start: "North Sea
// #2" gives "north-sea-2". Names that differ only in case or punctuation therefore share one
// profile, and the later join replaces its file.
std::string ServerProfiles::ProfileName(const InviteLink& invite) {
    std::string name;
    for (const char c : invite.name) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            name += static_cast<char>(std::tolower(byte));
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
        if (name.size() == 32) {
            break;
        }
    }
    // A name that ends in punctuation, or is cut at 32 characters just after a hyphen, would
    // otherwise end in one.
    while (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    return name.empty() ? "server" : name;
}

std::filesystem::path ServerProfiles::ProfileFile(const std::string& name) const {
    return folder_ / "servers" / (name + ".conf");
}

std::optional<std::string> ServerProfiles::Add(const InviteLink& invite, std::string& problem) const {
    const std::string name = ProfileName(invite);
    std::error_code error;
    // The error is not looked at here: if the folder cannot be made, the first write into it fails
    // and sets the problem.
    std::filesystem::create_directories(folder_ / "servers", error);
    // The link's values were checked by its reader: host characters, numbers and hex digits only,
    // so none of them can start another line of the file.
    std::string text = "# Joined through an invite link from \"" + invite.name + "\".\n";
    text += "server.host = " + invite.host + "\n";
    text += "server.port = " + std::to_string(invite.gamePort) + "\n";
    text += "server.thumbprint = " + invite.thumbprint + "\n";
    text += "account.url = " + invite.AccountUrl() + "\n";
    text += "registration.url = " + invite.AccountUrl() + "\n";
    // The certificate is written before the profile, so a profile never names a certificate file
    // whose writing failed.
    if (!invite.caDer.empty()) {
        const auto caFile = folder_ / "servers" / (name + "-ca.pem");
        if (!WriteWhole(caFile, invite.CaPem())) {
            problem = "cannot write " + caFile.string();
            return std::nullopt;
        }
        text += "http.ca_bundle = " + caFile.string() + "\n";
    }
    if (!WriteWhole(ProfileFile(name), text)) {
        problem = "cannot write " + ProfileFile(name).string();
        return std::nullopt;
    }
    const auto configFile = folder_ / "brinefleet.conf";
    // If brinefleet.conf does not exist yet, the text read is empty and the write below creates
    // the file with just the profile line and its comment.
    std::ifstream in(configFile, std::ios::binary);
    const std::string current{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Choosing the profile comes last, so a failure in any earlier step leaves the previous choice
    // in place.
    if (!WriteWhole(configFile, ChooseProfile(current, name))) {
        problem = "cannot write " + configFile.string();
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> ServerProfiles::Join(const InviteLink& invite, std::string& problem,
                                                Log& log) const {
    auto added = Add(invite, problem);
    if (added) {
        log.Write("Invite: joined " + invite.name + " (" + invite.host + ", thumbprint " + invite.thumbprint +
                  ") as the server profile \"" + *added + "\"");
    }
    return added;
}

bool ServerProfiles::Apply(Configuration& configuration, Log& log) const {
    // The name comes from the configuration, so brinefleet.conf must already have been loaded into
    // it.
    const std::string name = configuration.GetString(ProfileKey);
    // Having chosen no profile is a normal state and is not logged.
    if (name.empty()) {
        return false;
    }
    // The name is checked first, so a malformed one is never used to load a file.
    if (!IsProfileName(name) || !configuration.LoadFile(ProfileFile(name).string(), log)) {
        log.Write("Configuration: no server profile \"" + name + "\" (" + ProfileFile(name).string() +
                  "); the configured server stands");
        return false;
    }
    return true;
}

} // namespace bf
