#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bf {

// Who an account is, as both services read it: an e-mail address or a user name names an account
// ignoring the case of ASCII letters (other characters compare exactly, byte for byte), and a user
// name is made of a fixed set of characters. The account service's session checks, the store's
// uniqueness and the game server's AUTH all use these, so they can never disagree.
class AccountIdentity {
public:
    // A user name's length in characters.
    static constexpr std::size_t MinUsername = 3;
    static constexpr std::size_t MaxUsername = 20;

    // The form under which names and addresses are compared: ASCII letters in lower case.
    static std::string Fold(std::string_view text);

    // Whether `identity` (what a client signed in with: an address or a user name) names the
    // account with this address (empty when it has none) and user name.
    static bool Names(std::string_view identity, std::string_view email, std::string_view username);

    // Whether a character may stand in a user name: an ASCII letter or digit, ".", "_" or "-". No
    // "@", so that a sign-in field tells names from addresses, and no blank, so that no person can
    // take a bot's name ("Bot 1").
    static bool IsUsernameCharacter(char c);

    // Whether every character of the text may stand in a user name (whatever its length).
    static bool HasOnlyUsernameCharacters(std::string_view text);

    // Whether a user may choose this name: 3 to 20 such characters.
    static bool IsAllowedUsername(std::string_view username);
};

} // namespace bf
