#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bf {

// What a player needs to join a server, as one link the server prints and the player opens:
//   brinefleet://join?name=NAME&host=HOST&game=PORT&account=PORT&thumbprint=HEX[&ca=BASE64URL]
// The name is form-URL encoded; "ca" is the DER of the CA certificate that signed the account
// service's certificate, in URL-safe base64, present when the server made its own CA. Keys a reader
// does not know are skipped, so a later server may add some.
struct InviteLink {
    static constexpr std::string_view Prefix = "brinefleet://join?";
    // The longest link read and the largest CA certificate taken from one.
    static constexpr std::size_t MaximumLength = 16 * 1024;
    static constexpr std::size_t MaximumCaBytes = 8 * 1024;
    static constexpr std::size_t MaximumNameCharacters = 64;

    std::string name;       // the server's name as its operator gave it, shown to the player
    std::string host;       // a host name, an IPv4 address or an IPv6 address (without brackets)
    int gamePort = 0;       // the game server's TLS port
    int accountPort = 0;    // the account service's HTTPS port
    std::string thumbprint; // SHA-1 of the game server's certificate, 40 uppercase hex digits
    std::string caDer;      // the CA certificate (DER), empty when the system's CAs are to be trusted

    std::string Format() const;

    // The link's values, or nothing (with the reason in problem) when it is not an invite link or a
    // value is missing, repeated or malformed.
    static std::optional<InviteLink> Parse(std::string_view link, std::string* problem = nullptr);

    // https://HOST:PORT of the account service, an IPv6 host in brackets.
    std::string AccountUrl() const;

    // The CA certificate as a PEM file's text; empty without one.
    std::string CaPem() const;
    // The DER of the first certificate in a PEM text, or nothing when there is none.
    static std::optional<std::string> DerFromPem(std::string_view pem);

    bool operator==(const InviteLink&) const = default;
};

} // namespace bf
