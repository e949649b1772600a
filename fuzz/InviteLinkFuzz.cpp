// libFuzzer target: the invite link reader and the base64 codecs under it. Any input reads without
// fault; a link that reads is formatted back to a link that reads to the same values, whose host is
// only host characters and whose account address is https://; any bytes go through both base64
// alphabets and back unchanged.
#include "common/Base64.h"
#include "common/InviteLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "InviteLinkFuzz: %s (input of %zu bytes)\n", what, input.size());
    std::abort();
}

void CheckLink(std::string_view input) {
    std::string problem;
    const auto invite = bf::InviteLink::Parse(input, &problem);
    if (!invite) {
        if (problem.empty()) {
            Fail("a refused link gave no reason", input);
        }
        return;
    }
    if (invite->host.find_first_of("/?#@[] \n\r") != std::string::npos) {
        Fail("a host holds a character that changes a URL", input);
    }
    if (!invite->AccountUrl().starts_with("https://")) {
        Fail("the account address is not https", input);
    }
    const std::string again = invite->Format();
    const auto reread = bf::InviteLink::Parse(again, &problem);
    if (!reread || !(*reread == *invite)) {
        Fail("a formatted link does not read back to the same values", input);
    }
    if (!invite->caDer.empty() && bf::InviteLink::DerFromPem(invite->CaPem()) != invite->caDer) {
        Fail("the CA does not survive PEM and back", input);
    }
}

void CheckBase64(std::string_view input) {
    if (bf::Base64::Decode(bf::Base64::Encode(input)) != std::string(input) ||
        bf::Base64::DecodeUrl(bf::Base64::EncodeUrl(input)) != std::string(input)) {
        Fail("bytes do not survive base64 and back", input);
    }
    // Decoding any text gives at most three bytes per four characters.
    if (const auto bytes = bf::Base64::DecodeUrl(input); bytes && bytes->size() > input.size() * 3 / 4) {
        Fail("decoding gave more bytes than the text holds", input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckLink(input);
    // The same bytes after the prefix, so that most inputs reach the query's reading.
    CheckLink(std::string(bf::InviteLink::Prefix) + std::string(input));
    CheckBase64(input);
    return 0;
}
