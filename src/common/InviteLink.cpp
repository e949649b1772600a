/*
 * Writes a server invitation as a link of key=value pairs and reads one back, checking each value
 * before it enters the result. Parse splits the raw query first, then decodes and checks host,
 * ports, thumbprint, name and the optional CA certificate in that order, stopping at the first
 * problem and describing it if the caller asked. The certificate is held as DER bytes, and the PEM
 * methods convert it to and from text.
 */
#include "common/InviteLink.h"

#include "common/Base64.h"
#include "common/FormUrlCodec.h"
#include "common/HexDigits.h"
#include "common/Utf8.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace bf {

namespace {

constexpr std::string_view PemBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view PemEnd = "-----END CERTIFICATE-----";

// Callers may pass null when they want no explanation. They ignore the result and return nullopt
// themselves.
bool Fail(std::string* problem, std::string text) {
    if (problem != nullptr) {
        *problem = std::move(text);
    }
    return false;
}

// A host name (letters, digits, "-", "."), an IPv4 address or an IPv6 address: nothing that could
// change what a URL or a configuration line says.
bool IsHost(std::string_view host) {
    // 253 characters is the longest a DNS name can be in text form.
    if (host.empty() || host.size() > 253) {
        return false;
    }
    // A colon decides which character set applies. Only characters are checked, not the address's
    // structure, and brackets are refused because AccountUrl adds them.
    const bool v6 = host.find(':') != std::string_view::npos;
    return std::all_of(host.begin(), host.end(), [v6](unsigned char c) {
        return v6 ? (std::isxdigit(c) != 0 || c == ':' || c == '.')
                  : (std::isalnum(c) != 0 || c == '-' || c == '.');
    });
}

std::optional<int> Port(std::string_view text) {
    // Five digits at most keeps stoi from overflowing: the largest value, 99999, is read and then
    // refused by the range test.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

bool IsName(std::string_view name) {
    // UTF-8 validity is tested before the characters are counted, and the limit is in characters,
    // not bytes.
    if (name.empty() || !Utf8::IsValid(name) ||
        Utf8::CharacterCount(name) > InviteLink::MaximumNameCharacters) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

bool IsThumbprint(std::string_view text) {
    return text.size() == 40 &&
           std::all_of(text.begin(), text.end(), [](char c) { return HexDigits::ValueOf(c) >= 0; });
}

// The link's query as key and raw value; nothing when a key is repeated or a pair has no "=".
std::optional<std::map<std::string, std::string, std::less<>>> Pairs(std::string_view query,
                                                                     std::string* problem) {
    std::map<std::string, std::string, std::less<>> pairs;
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto pair = query.substr(0, end);
        // Without a further "&", end is npos and the rest is consumed. Adding 1 to npos would wrap
        // to 0, remove nothing and loop forever.
        query.remove_prefix(end == std::string_view::npos ? query.size() : end + 1);
        // Stray separators, as in "a=1&&b=2", are skipped.
        if (pair.empty()) {
            continue;
        }
        // The first "=" splits the pair; later ones stay in the value.
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos) {
            Fail(problem, "\"" + std::string(pair.substr(0, 32)) + "\" has no value");
            return std::nullopt;
        }
        // emplace leaves an existing key alone and reports it, so a repeated key is refused rather
        // than one value silently winning. Keys are compared as written, without decoding.
        if (!pairs.emplace(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)))
                 .second) {
            Fail(problem,
                 "\"" + std::string(pair.substr(0, std::min<std::size_t>(equals, 32))) + "\" is given twice");
            return std::nullopt;
        }
    }
    return pairs;
}

} // namespace

std::string InviteLink::Format() const {
    std::string link(Prefix);
    link += "name=" + FormUrlCodec::Encode(name);
    link += "&host=" + FormUrlCodec::Encode(host);
    link += "&game=" + std::to_string(gamePort);
    link += "&account=" + std::to_string(accountPort);
    // The thumbprint goes in unencoded, so it must hold plain hexadecimal digits for Parse to
    // accept the link.
    link += "&thumbprint=" + thumbprint;
    if (!caDer.empty()) {
        link += "&ca=" + Base64::EncodeUrl(caDer);
    }
    return link;
}

std::optional<InviteLink> InviteLink::Parse(std::string_view link, std::string* problem) {
    if (link.size() > MaximumLength) {
        Fail(problem, "the link is longer than " + std::to_string(MaximumLength) + " characters");
        return std::nullopt;
    }
    if (!link.starts_with(Prefix)) {
        Fail(problem, "an invite link starts with " + std::string(Prefix));
        return std::nullopt;
    }
    const auto pairs = Pairs(link.substr(Prefix.size()), problem);
    if (!pairs) {
        return std::nullopt;
    }
    // Values are decoded only after the split, so a "%26" inside a name becomes "&" without
    // starting a new pair.
    const auto value = [&pairs](std::string_view key) -> std::optional<std::string> {
        const auto found = pairs->find(key);
        return found == pairs->end() ? std::nullopt
                                     : std::optional<std::string>(FormUrlCodec::Decode(found->second));
    };
    InviteLink invite;
    const auto host = value("host");
    if (!host || !IsHost(*host)) {
        Fail(problem, host ? "the host is not a host name or address" : "the link names no host");
        return std::nullopt;
    }
    invite.host = *host;
    // A missing port becomes an empty string, which Port refuses, so missing and malformed ports
    // share one message.
    const auto game = Port(value("game").value_or(""));
    const auto account = Port(value("account").value_or(""));
    if (!game || !account) {
        Fail(problem, "the game and account ports must be numbers from 1 to 65535");
        return std::nullopt;
    }
    invite.gamePort = *game;
    invite.accountPort = *account;
    auto thumbprint = value("thumbprint").value_or("");
    if (!IsThumbprint(thumbprint)) {
        Fail(problem, "the thumbprint must be 40 hexadecimal digits");
        return std::nullopt;
    }
    // Either letter case is accepted, but the result holds upper case, so the same thumbprint has
    // one spelling after parsing.
    std::transform(thumbprint.begin(), thumbprint.end(), thumbprint.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    invite.thumbprint = thumbprint;
    // The host stands in only when the key is absent; "name=" gives an empty name, which is
    // refused. The host must already be set here.
    invite.name = value("name").value_or(invite.host);
    if (!IsName(invite.name)) {
        Fail(problem, "the server's name must be 1 to " + std::to_string(MaximumNameCharacters) +
                          " characters of UTF-8 text without control characters");
        return std::nullopt;
    }
    // The raw value is used because the URL-safe alphabet contains nothing that form encoding
    // changes.
    if (const auto found = pairs->find("ca"); found != pairs->end()) {
        // Only the size and the leading SEQUENCE tag, 0x30, are tested; the certificate's contents
        // are not parsed here.
        auto der = Base64::DecodeUrl(found->second);
        // A DER certificate is one SEQUENCE.
        if (!der || der->empty() || der->size() > MaximumCaBytes ||
            static_cast<unsigned char>((*der)[0]) != 0x30) {
            Fail(problem, "the CA certificate is not a certificate in URL-safe base64 (at most " +
                              std::to_string(MaximumCaBytes) + " bytes)");
            return std::nullopt;
        }
        invite.caDer = std::move(*der);
    }
    return invite;
}

std::string InviteLink::AccountUrl() const {
    const bool v6 = host.find(':') != std::string::npos;
    return "https://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(accountPort);
}

std::string InviteLink::CaPem() const {
    if (caDer.empty()) {
        return {};
    }
    const std::string body = Base64::Encode(caDer);
    std::string pem(PemBegin);
    pem += '\n';
    // PEM bodies break after 64 characters: 100 bytes encode to 136 characters, giving lines of
    // 64, 64 and 8.
    for (std::size_t i = 0; i < body.size(); i += 64) {
        pem += body.substr(i, 64);
        pem += '\n';
    }
    pem += PemEnd;
    pem += '\n';
    return pem;
}

std::optional<std::string> InviteLink::DerFromPem(std::string_view pem) {
    // Text before the first certificate is skipped, and any later certificates are ignored.
    const auto begin = pem.find(PemBegin);
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    const auto bodyStart = begin + PemBegin.size();
    // The search starts after the opening marker, so a stray end marker before it cannot match.
    const auto end = pem.find(PemEnd, bodyStart);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    auto der = Base64::Decode(pem.substr(bodyStart, end - bodyStart));
    if (!der || der->empty()) {
        return std::nullopt;
    }
    return der;
}

} // namespace bf
