#pragma once

#include "common/AccountIdentity.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace bfs {

// The rules for what a user may choose as e-mail address, user name and password, and the texts of
// their refusals. The texts mention "email", "username" or "password" by design: the registration
// screen picks its message box by those words, in that order.
class AccountRules {
public:
    // Byte limits of the form fields.
    static constexpr std::size_t MaxEmailBytes = 254;
    static constexpr std::size_t MaxPasswordBytes = 256;
    // A user name's limits, in characters (the rule itself is bf::AccountIdentity's).
    static constexpr std::size_t MinUsername = bf::AccountIdentity::MinUsername;
    static constexpr std::size_t MaxUsername = bf::AccountIdentity::MaxUsername;
    // A password's shortest length, in characters.
    static constexpr std::size_t MinPassword = 8;
    // Session strings and reset tokens the service issues are 64 characters; a little room beyond.
    static constexpr std::size_t MaxTokenBytes = 128;

    // Refuses an address without exactly one "@" between a non-empty local part and domain, or with
    // blanks, control characters or characters that break a mail header.
    static void CheckEmail(std::string_view email);

    // Refuses a name bf::AccountIdentity does not allow: outside 3 to 20 characters of ASCII
    // letters, digits, ".", "_" and "-".
    static void CheckUsername(std::string_view username);

    // Refuses a password shorter than 8 characters (the field's byte limit bounds it above).
    static void CheckPassword(std::string_view password, std::string_view label = "password");
};

} // namespace bfs
